#include "shell/gtk/script_bridge.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/json/writer.h"
#include "core/secure_memory.h"
#include "core/unicode_text.h"
#include "core/url/url.h"
#include "shell/dispatcher.h"
#include "shell/gtk/bridge_shim.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {
namespace {

// Takes a JSC string over into secret memory and wipes GLib's copy.
bool take_string_property(JSCValue* object, const char* name, SecretText& out) {
  JSCValue* property = jsc_value_object_get_property(object, name);
  const bool is_string = property != nullptr && jsc_value_is_string(property);
  if (is_string) {
    gchar* text = jsc_value_to_string(property);
    if (text != nullptr) {
      const std::size_t length = std::strlen(text);
      out.assign({text, length});
      secure_zero(text, length);
      g_free(text);
    }
  }
  if (property != nullptr) g_object_unref(property);
  return is_string;
}

// Answers one call on the UI thread; thread-safe. The reply object is only touched there.
class WebKitReplySink final : public ReplySink {
 public:
  WebKitReplySink(WebKitScriptMessageReply* reply, JSCContext* context,
                  std::function<void()> on_answered)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        on_answered_(std::move(on_answered)) {}
  WebKitReplySink(const WebKitReplySink&) = delete;
  WebKitReplySink& operator=(const WebKitReplySink&) = delete;
  // Must not throw: when the release cannot be posted, the two references are left held.
  ~WebKitReplySink() override {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    guarded([reply, context] {
      run_on_ui([reply, context] {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    });
  }

  void resolve(SecretText reply_json) override { send(ok_envelope(std::move(reply_json))); }
  void reject(std::string error_text) override { send(error_envelope(error_text)); }

 private:
  // The envelope crosses in its ASCII form: JavaScriptCore keeps an ASCII string in one byte a
  // character, where any other character turns the whole string, and each copy WebKit makes of it
  // on the way to the page, into two bytes a character.
  void send(SecretText envelope) {
    auto shared = std::make_shared<SecretText>(ascii_json(envelope.view()));
    envelope.wipe();
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    // Posted before the destructor's release, so it runs first (same priority, FIFO).
    run_on_ui([reply, context, shared, on_answered = on_answered_] {
      GBytes* bytes = g_bytes_new_static(shared->data(), shared->size());
      JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      shared->wipe();
      if (on_answered) on_answered();
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::function<void()> on_answered_;
};

}  // namespace

SecretText ok_envelope(SecretText reply_json) {
  // Wrapped where the dispatcher wrote it: the reply moves up by the envelope's head within its
  // own buffer, which grows only when it has no room left for the head, the brace and a NUL
  // after them.
  constexpr std::string_view kHead = R"({"ok":true,"value":)";
  const std::size_t size = reply_json.size();
  const std::size_t wrapped = kHead.size() + size + 1;
  if (reply_json.capacity() < wrapped + 1) reply_json.reserve(wrapped + 1);
  reply_json.resize_for_overwrite(wrapped);
  char* data = reply_json.data();
  std::memmove(data + kHead.size(), data, size);
  std::memcpy(data, kHead.data(), kHead.size());
  data[wrapped - 1] = '}';
  return reply_json;
}

SecretText ascii_json(std::string_view json) {
  // Outside its strings JSON text is ASCII, and inside them a character may always be written
  // as its \u escape (a pair of them above U+FFFF): the text reads back as the same values.
  // A byte that begins no UTF-8 sequence stays as it is, so such a text fails in the page as it
  // would have unchanged. Nearly all of a reply is ASCII: each run of it is copied whole.
  const auto ascii_end = [json](std::size_t i) {
    // Eight bytes at a time while none has its top bit set, then byte by byte.
    constexpr std::uint64_t kTopBits = 0x8080808080808080;
    for (std::uint64_t word; i + 8 <= json.size(); i += 8) {
      std::memcpy(&word, json.data() + i, 8);
      if ((word & kTopBits) != 0) break;
    }
    while (i < json.size() && static_cast<unsigned char>(json[i]) < 0x80) ++i;
    return i;
  };
  std::size_t size = 0;
  for (std::size_t i = 0; i < json.size();) {
    const std::size_t end = ascii_end(i);
    size += end - i;
    if (end == json.size()) break;
    const std::size_t length = utf8_sequence_length(json, end);
    size += length == 0 ? 1 : length == 4 ? 12 : 6;
    i = end + (length == 0 ? 1 : length);
  }
  SecretText ascii;
  ascii.resize_for_overwrite(size);
  char* out = ascii.data();
  const auto escape = [&out](unsigned unit) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[(unit >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < json.size();) {
    const std::size_t end = ascii_end(i);
    std::memcpy(out, json.data() + i, end - i);
    out += end - i;
    i = end;
    if (i == json.size()) break;
    if (utf8_sequence_length(json, i) == 0) {
      *out++ = json[i++];
      continue;
    }
    const char32_t code = decode_utf8_at(json, i);
    if (code > 0xFFFF) {
      escape(0xD800 + ((code - 0x10000) >> 10));
      escape(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      escape(code);
    }
  }
  return ascii;
}

SecretText error_envelope(std::string_view error_text) {
  json::Writer writer;
  writer.begin_object();
  writer.key("ok");
  writer.boolean(false);
  writer.key("error");
  writer.string(error_text);
  writer.end_object();
  return writer.take();
}

std::string page_origin(const char* uri) {
  if (uri == nullptr) return {};
  const auto parsed = url::parse_url(uri);
  if (!parsed || !parsed->host || parsed->host->empty()) return {};
  std::string origin = parsed->scheme + "://" + *parsed->host;
  if (parsed->port) origin += ":" + std::to_string(*parsed->port);
  return origin;
}

void ScriptBridge::install(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  manager_ = manager;
  WebKitUserScript* shim =
      webkit_user_script_new(BRIDGE_SHIM_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, shim);
  webkit_user_script_unref(shim);
  g_signal_connect(manager, "script-message-with-reply-received::kelvora", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "kelvora",
                                                                         nullptr);
}

void ScriptBridge::uninstall() {
  if (manager_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(manager_, this);
  manager_ = nullptr;
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  // Nothing may cross into WebKit; a replier dropped on the way has rejected its call.
  guarded([&] { static_cast<ScriptBridge*>(self)->serve(message, reply); });
  scrub_stack();
  return TRUE;  // answered, now or later, through the reply
}

void ScriptBridge::serve(JSCValue* message, WebKitScriptMessageReply* reply) {
  SecretText command;
  SecretText payload;
  const bool well_formed = jsc_value_is_object(message) &&
                           take_string_property(message, "cmd", command) &&
                           take_string_property(message, "payload", payload);
  const std::string name(command.view());
  std::function<void()> answered;
  if (on_answered_) answered = [notify = on_answered_, name] { notify(name); };
  Replier replier(name, std::make_unique<WebKitReplySink>(reply, jsc_value_get_context(message),
                                                          std::move(answered)));
  if (!well_formed) {
    replier.reject("Netinkama komandos užklausa");
    return;
  }
  // No API names the sending frame: the view's own address is the page's origin, and the
  // content manager belongs to this view alone.
  const std::string origin = page_origin(webkit_web_view_get_uri(view_));
  CommandContext context = context_;
  serve_bridge_call(context, BridgeCall{window_label_, origin, name, std::move(payload)},
                    std::move(replier));
}

}  // namespace kelvora::shell
