#include "shell/gtk/gtk_browser_service.h"

#include <gio/gio.h>

#include <memory>

#include <fmt/format.h>

#include "shell/gtk/answer_once.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {

Result<void> launch_default_for_uri(const SecretText& uri,
                                    const std::optional<std::string>& started_font_configuration) {
  GError* error = nullptr;
  SecretText terminated = uri.clone();
  terminated.push_back('\0');
  GAppLaunchContext* context = g_app_launch_context_new();
  if (started_font_configuration) {
    g_app_launch_context_setenv(context, "FONTCONFIG_FILE", started_font_configuration->c_str());
  } else {
    g_app_launch_context_unsetenv(context, "FONTCONFIG_FILE");
  }
  const bool launched = g_app_info_launch_default_for_uri(terminated.data(), context, &error);
  g_object_unref(context);
  if (launched) return success();
  const std::string reason = error != nullptr && error->message != nullptr ? error->message : "";
  if (error != nullptr) g_error_free(error);
  return AppError::message(
      fmt::format("Nepavyko atidaryti svetainės numatytojoje naršyklėje: {}", reason));
}

Result<void> GtkBrowserService::open_uri(const SecretText& uri) {
  if (on_ui_thread()) return launch_default_for_uri(uri, started_font_configuration_);
  // GIO's launcher and its D-Bus activation belong to the main loop's thread.
  auto pending = std::make_shared<AnswerOnce<Result<void>>>(Result<void>(AppError::message(
      "Nepavyko atidaryti svetainės numatytojoje naršyklėje: programa baigia darbą")));
  auto answer = pending->future();
  auto address = std::make_shared<SecretText>(uri.clone());
  post_to_ui([this, address, pending] {
    pending->answer(launch_default_for_uri(*address, started_font_configuration_));
  });
  pending.reset();
  return answer.get();
}

}  // namespace kelvora::shell
