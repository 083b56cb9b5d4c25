#include "shell/gtk/page_language.h"

#include <array>

#include "shell/gtk/guarded.h"

namespace kelvora::shell {
namespace {

constexpr std::array<std::string_view, 6> PAGE_LANGUAGES{"lt", "en", "ru", "de", "es", "fr"};
// The watcher runs in a world of the shell's own: no page script stands between it and the DOM,
// and its message handler exists in that world only.
constexpr const char* SHELL_WORLD = "kelvora-shell";
constexpr const char* LANGUAGE_HANDLER = "kelvoraLanguage";

// Posts the root element's lang once the document is parsed and again at each change. The
// observer's records come at the end of the script task that changed the attribute, so the post
// goes out before any dialog that task's page code asks for later.
constexpr const char* WATCHER_SCRIPT = R"js((() => {
  const root = document.documentElement;
  if (!root) return;
  const channel = window.webkit.messageHandlers.kelvoraLanguage;
  let last = null;
  const post = () => {
    const lang = root.lang;
    if (lang === last) return;
    last = lang;
    channel.postMessage(lang);
  };
  new MutationObserver(post).observe(root, { attributes: true, attributeFilter: ['lang'] });
  post();
})();)js";

void on_language_posted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  guarded([result, data] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    static_cast<PageLanguage*>(data)->take(text);
    g_free(text);
  });
}

}  // namespace

void PageLanguage::watch(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* watcher = webkit_user_script_new_for_world(
      WATCHER_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, SHELL_WORLD, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, watcher);
  webkit_user_script_unref(watcher);
  g_signal_connect(manager, "script-message-received::kelvoraLanguage",
                   G_CALLBACK(on_language_posted), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, LANGUAGE_HANDLER,
                                                                       SHELL_WORLD);
}

void PageLanguage::take(std::string_view reported) {
  for (const std::string_view known : PAGE_LANGUAGES) {
    if (reported == known) {
      code_ = std::string(known);
      return;
    }
  }
  code_ = "lt";  // the page's own rule for a language it does not know
}

}  // namespace kelvora::shell
