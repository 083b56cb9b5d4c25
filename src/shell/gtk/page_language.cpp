#include "shell/gtk/page_language.h"

#include <array>

#include "shell/gtk/guarded.h"

namespace kelvora::shell {
namespace {

constexpr std::array<std::string_view, 6> PAGE_LANGUAGES{"lt", "en", "ru", "de", "es", "fr"};
// Read in a world of the shell's own, so no page script stands between the shell and the DOM.
constexpr const char* SHELL_WORLD = "kelvora-shell";
constexpr std::string_view READ_LANGUAGE = "document.documentElement.lang";

void on_language_read(GObject* source, GAsyncResult* result, gpointer data) {
  guarded([source, result, data] {
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    if (value == nullptr) return;  // no page (yet), or it was replaced meanwhile
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      static_cast<PageLanguage*>(data)->take(text);
      g_free(text);
    }
    g_object_unref(value);
  });
}

gboolean on_input(GtkWidget* view, GdkEvent*, gpointer data) {
  guarded([view, data] { static_cast<PageLanguage*>(data)->refresh(WEBKIT_WEB_VIEW(view)); });
  return FALSE;  // the view handles the event as ever
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  guarded([view, data] { static_cast<PageLanguage*>(data)->refresh(view); });
}

}  // namespace

void PageLanguage::watch(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_input), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PageLanguage::refresh(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, READ_LANGUAGE.data(),
                                      static_cast<gssize>(READ_LANGUAGE.size()), SHELL_WORLD,
                                      nullptr, nullptr, on_language_read, this);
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
