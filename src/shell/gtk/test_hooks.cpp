#include "shell/gtk/test_hooks.h"

#ifdef KELVORA_GUI_TEST_HOOKS

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kelvora::shell::test_hooks {
namespace {

std::chrono::seconds seconds_from_env(const char* name, std::chrono::seconds fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::chrono::seconds(std::strtol(value, nullptr, 10));
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_to_string(value);
  std::printf("TEST %s\n", text);
  std::fflush(stdout);
  g_free(text);
}

}  // namespace

bool enabled() {
  return true;
}

std::chrono::seconds ui_timer_delay(std::chrono::seconds delay) {
  return seconds_from_env("KELVORA_TEST_UI_TIMER_SECONDS", delay);
}

std::chrono::seconds script_dialog_limit(std::chrono::seconds limit) {
  return seconds_from_env("KELVORA_TEST_SCRIPT_DIALOG_SECONDS", limit);
}

std::optional<std::string> forced_startup_error() {
  const char* text = std::getenv("KELVORA_TEST_STARTUP_ERROR");
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

void install_reporter(WebKitUserContentManager* manager) {
  g_signal_connect(manager, "script-message-received::kelvoraTest", G_CALLBACK(on_report), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "kelvoraTest");
}

void on_page_loaded(WebKitWebView* view) {
  // Runs after every load, so a test can follow the page across a reload.
  const char* path = std::getenv("KELVORA_TEST_SCRIPT");
  if (path == nullptr) return;
  std::ifstream in(path, std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_fresh_page_shown(gint64 milliseconds) {
  std::printf("TEST {\"note\":\"fresh-page\",\"detail\":\"%lld\"}\n",
              static_cast<long long>(milliseconds));
  std::fflush(stdout);
}

void on_script_dialog_shown(GtkWidget* dialog) {
  // What the user reads, taken from the widgets themselves.
  std::string line = std::string("{\"dialogTitle\":\"") + gtk_window_get_title(GTK_WINDOW(dialog)) +
                     "\",\"buttons\":[";
  for (const gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button == nullptr) continue;
    if (line.back() != '[') line += ',';
    line += std::string("\"") + gtk_button_get_label(GTK_BUTTON(button)) + "\"";
  }
  line += "]}";
  std::printf("TEST %s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace kelvora::shell::test_hooks

#else

namespace kelvora::shell::test_hooks {

bool enabled() {
  return false;
}
std::chrono::seconds ui_timer_delay(std::chrono::seconds delay) {
  return delay;
}
std::chrono::seconds script_dialog_limit(std::chrono::seconds limit) {
  return limit;
}
std::optional<std::string> forced_startup_error() {
  return std::nullopt;
}
void install_reporter(WebKitUserContentManager*) {}
void on_page_loaded(WebKitWebView*) {}
void on_fresh_page_shown(gint64) {}
void on_script_dialog_shown(GtkWidget*) {}

}  // namespace kelvora::shell::test_hooks

#endif
