/* The floor of a file dialog's close on this machine: a bare GTK 3 window that shows one open
 * dialog (GtkFileChooserNative, modal, local files only), as the program's shell builds it, and
 * quits when it answers. bench/window_wait_bench.sh drives it as it drives the program's open
 * dialog (Ctrl+L, a typed path, Return) and times Return to the dialog's window going away.
 * It prints "answered <ms since the epoch> <path>" when the answer comes. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>

static void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  (void)data;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  gchar* path = response == GTK_RESPONSE_ACCEPT
                    ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                    : NULL;
  printf("answered %.3f %s\n", (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6,
         path != NULL ? path : "-");
  fflush(stdout);
  g_free(path);
  g_object_unref(dialog);
}

static gboolean show_dialog(gpointer parent) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      "Floor open", GTK_WINDOW(parent), GTK_FILE_CHOOSER_ACTION_OPEN, NULL, NULL);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(native), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Floor");
  gtk_file_filter_add_pattern(filter, "*.[kK][vV][lL]");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(native), filter);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  g_signal_connect(native, "response", G_CALLBACK(on_response), NULL);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  g_timeout_add(300, show_dialog, window);
  gtk_main();
  return 0;
}
