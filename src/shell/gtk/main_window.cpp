#include "shell/gtk/main_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "config/content_security_policy.h"
#include "shell/command.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/executable_path.h"
#include "shell/gtk/freed_memory.h"
#include "shell/gtk/interface_font.h"
#include "shell/gtk/page_views.h"

namespace kelvora::shell {
namespace {

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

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
  shell.window_config = *found;
  const config::WindowConfig& window_config = shell.window_config;

  KELVORA_TRY_ASSIGN(const std::string data_dir, webview_data_dir(shell.executable_path));
  KELVORA_TRY(create_private_directories(data_dir));
  shell.host.gtk_browser().keep_started_font_configuration(name_interface_font_for_pages(data_dir));
  const std::string cache_dir = data_dir + "/cache";

  // The profile lives beside the executable, so the program stays portable.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  keep_wiping_allocator_to_this_process();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);

  const std::string served_policy = config::served_content_security_policy(
      shell.config.security.content_security_policy, shell.config.assets.script_hash_source);
  shell.assets = std::make_unique<AssetScheme>(shell.config.assets, served_policy);
  shell.assets->register_on(context);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell.window = window;
  gtk_window_set_title(GTK_WINDOW(window), config::PRODUCT_NAME.data());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<gint>(window_config.width),
                              static_cast<gint>(window_config.height));
  gtk_window_set_resizable(GTK_WINDOW(window), window_config.resizable ? TRUE : FALSE);
  // The views stand in an overlay, so that a fresh one can be drawn behind the one shown. Its
  // base child carries the minimum: GTK enforces a child's request even without a window manager.
  GtkWidget* stage = gtk_overlay_new();
  GtkWidget* base = gtk_event_box_new();
  gtk_widget_set_size_request(base, static_cast<gint>(window_config.min_width),
                              static_cast<gint>(window_config.min_height));
  gtk_container_add(GTK_CONTAINER(stage), base);
  set_window_icon(GTK_WINDOW(window), shell.config.default_window_icon);
  paint_window_background(window);
  gtk_container_add(GTK_CONTAINER(window), stage);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  shell.host.gtk_dialogs().set_parent(GTK_WINDOW(window));

  shell.pages = std::make_unique<PageViews>(shell, context, GTK_OVERLAY(stage));
  g_object_unref(context);
  shell.pages->open(start_uri(window_config).c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(shell.pages->shown_view()));

  (void)protect_window_content(window);  // unsupported here; the window stays capturable
  return success();
}

}  // namespace kelvora::shell
