#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// The command bridge of the main view: the start script that defines window.__KELVORA__ and the
// `kelvora` message handler with reply. Every call is checked against the grants (the window's
// label and the view's current origin), dispatched, and answered exactly once on the UI thread
// with the envelope {"ok":true,"value":...} or {"ok":false,"error":"text"}.
class ScriptBridge {
 public:
  // Told on the UI thread of each call answered, after its answer went to the page: the
  // command's name. May outlive the bridge.
  using CallAnswered = std::function<void(std::string_view command)>;

  ScriptBridge(CommandContext context, std::string window_label, CallAnswered on_answered = {})
      : context_(context),
        window_label_(std::move(window_label)),
        on_answered_(std::move(on_answered)) {}

  // Adds the start script and the handler to the view's own content manager.
  void install(WebKitUserContentManager* manager, WebKitWebView* view);
  // Takes the handler off again: later messages of the page go nowhere.
  void uninstall();

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void serve(JSCValue* message, WebKitScriptMessageReply* reply);

  CommandContext context_;
  std::string window_label_;
  CallAnswered on_answered_;
  WebKitUserContentManager* manager_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

// The origin of a page address ("kelvora://localhost"), or empty when it has none.
std::string page_origin(const char* uri);
// The envelopes the native side answers with.
// ok_envelope takes the reply and wraps it within its own buffer.
SecretText ok_envelope(SecretText reply_json);
SecretText error_envelope(std::string_view error_text);
// The same JSON text in ASCII: every other character written as its \u escape; a byte that
// begins no well-formed UTF-8 sequence is kept as it is.
SecretText ascii_json(std::string_view json);

}  // namespace kelvora::shell
