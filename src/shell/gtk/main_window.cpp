#include "shell/gtk/main_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "config/content_security_policy.h"
#include "shell/command.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/executable_path.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/lock_step.h"
#include "shell/gtk/navigation_policy.h"
#include "shell/gtk/render_mode.h"
#include "shell/gtk/script_bridge.h"
#include "shell/gtk/script_dialog.h"
#include "shell/gtk/test_hooks.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {
namespace {

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

// The default menu's Reload would leave the vault open behind a page that looks locked.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

// The page's alert, confirm and prompt: the shell's own dialog, titled and worded for the page. The
// idle lock must not be held off by it: one that stands for the limit is closed.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* shell = static_cast<ShellContext*>(data);
  show_script_dialog(GTK_WINDOW(shell->window), dialog, shell->page_language.code(),
                     test_hooks::script_dialog_limit(SCRIPT_DIALOG_LIMIT));
  return TRUE;
}

// A crashed or killed web process: close and wipe the vault (and the copied secret) before the
// page comes back, so a fresh page never stands in front of an open vault.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  auto* shell = static_cast<ShellContext*>(data);
  guarded([shell] { run_lock_step(shell->state, shell->host.clipboard()); });
  // The fragment tells the page to say why the vault is locked.
  webkit_web_view_load_uri(view, RELOAD_AFTER_WEB_PROCESS_END_URI);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) guarded([view] { test_hooks::on_page_loaded(view); });
}

// The page's background colour (its dark theme's --bg, #121316).
constexpr GdkRGBA PAGE_BACKGROUND{0x12 / 255.0, 0x13 / 255.0, 0x16 / 255.0, 1.0};

void paint_window_background(GtkWidget* window) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, "window { background-color: #121316; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void on_window_destroy(GtkWidget*, gpointer) {
  gtk_main_quit();
}

void set_window_icon(GtkWindow* window, const config::WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() !=
          static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

std::string start_uri(const config::WindowConfig& window) {
  std::string path = window.url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return "kelvora://localhost/" + path;
}

}  // namespace

Result<void> protect_window_content(GtkWidget*) {
  return AppError::message("Lango turinio apsauga nuo ekrano kopijų šioje sistemoje nepalaikoma");
}

Result<void> setup_app(ShellContext& shell) {
  const config::WindowConfig* found = config::find_window(shell.config, config::MAIN_WINDOW_LABEL);
  if (found == nullptr) return AppError::message("Trūksta pagrindinio lango konfigūracijos");
  const config::WindowConfig window_config = *found;

  KELVORA_TRY_ASSIGN(const std::string data_dir, webview_data_dir(shell.executable_path));
  KELVORA_TRY(create_private_directories(data_dir));
  const std::string cache_dir = data_dir + "/cache";

  // The profile lives beside the executable, so the program stays portable.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);

  const std::string served_policy = config::served_content_security_policy(
      shell.config.security.content_security_policy, shell.config.assets.script_hash_source);
  shell.assets = std::make_unique<AssetScheme>(shell.config.assets, served_policy);
  shell.assets->register_on(context);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(context);
  shell.view = view;
  shell.bridge = std::make_unique<ScriptBridge>(
      CommandContext{shell.state, shell.host, shell.tasks}, window_config.label);
  shell.bridge->install(content, view);
  test_hooks::install_reporter(content);
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, window_config.devtools ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  if (software_gl_only_here()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The page's own background from the first frame on, instead of a white view before the page.
  webkit_web_view_set_background_color(view, &PAGE_BACKGROUND);

  install_navigation_policy(view);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  shell.page_language.watch(view);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell.window = window;
  gtk_window_set_title(GTK_WINDOW(window), config::PRODUCT_NAME.data());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<gint>(window_config.width),
                              static_cast<gint>(window_config.height));
  gtk_window_set_resizable(GTK_WINDOW(window), window_config.resizable ? TRUE : FALSE);
  // The minimum goes on the view: GTK enforces a child's request even without a window manager.
  gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<gint>(window_config.min_width),
                              static_cast<gint>(window_config.min_height));
  set_window_icon(GTK_WINDOW(window), shell.config.default_window_icon);
  paint_window_background(window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  shell.host.gtk_dialogs().set_parent(GTK_WINDOW(window));

  webkit_web_view_load_uri(view, start_uri(window_config).c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));

  (void)protect_window_content(window);  // unsupported here; the window stays capturable
  return success();
}

}  // namespace kelvora::shell
