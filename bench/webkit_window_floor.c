/* The floor of a web-view window's start-up on this machine: a GtkWindow holding one
 * WebKitWebView that loads a tiny page from memory, with the settings the program's shell uses
 * where GL is software only (CPU painting, no hardware acceleration, the page's background).
 * The page reports, two animation frames after its script ran, the wall-clock time it was drawn:
 *   TEST {"note":"drawn","detail":"<drawn> <navigation start>"} (ms since the epoch)
 * bench/window_startup_bench.sh runs it beside the program and KeePassXC. It uses nothing of the
 * program's own code, so it shows what WebKitGTK itself costs. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char PAGE[] =
    "<!doctype html><html><head><meta charset=utf-8><style>"
    "html,body{margin:0;height:100%;background:#121316;color:#e6e6e6;font-family:sans-serif}"
    "main{display:flex;flex-direction:column;align-items:center;justify-content:center;height:100%}"
    "</style></head><body><main><h1>Floor</h1><input id=master type=password autofocus>"
    "<button>Unlock</button></main><script>"
    "requestAnimationFrame(()=>requestAnimationFrame(()=>"
    "window.webkit.messageHandlers.floor.postMessage(JSON.stringify("
    "{note:'drawn',detail:String(Date.now())+' '+String(performance.timeOrigin)}))));"
    "</script></body></html>";

static void on_report(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                      gpointer data) {
  (void)manager;
  (void)data;
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("TEST %s\n", text);
  fflush(stdout);
  g_free(text);
}

/* As src/shell/gtk/render_mode.cpp tells: a GPU render node in /dev/dri. */
static gboolean has_gpu_render_node(void) {
  GDir* dir = g_dir_open("/dev/dri", 0, NULL);
  if (dir == NULL) return FALSE;
  gboolean found = FALSE;
  for (const gchar* name; !found && (name = g_dir_read_name(dir)) != NULL;) {
    found = g_str_has_prefix(name, "renderD");
  }
  g_dir_close(dir);
  return found;
}

int main(int argc, char** argv) {
  /* As src/shell/gtk/render_mode.cpp sets them where GL is software only (Mesa takes any value
   * but an empty one and "0" as set). */
  const char* software = getenv("LIBGL_ALWAYS_SOFTWARE");
  const gboolean software_only =
      (software != NULL && *software != '\0' && strcmp(software, "0") != 0) ||
      !has_gpu_render_node();
  if (software_only) {
    setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("GDK_GL", "disable", 0);
  }
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_report), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "floor");
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (software_only) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  const GdkRGBA background = {0x12 / 255.0, 0x13 / 255.0, 0x16 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  webkit_web_view_load_html(view, PAGE, "about:blank");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
