#include "shell/gtk/startup_error.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "config/app_config.h"

namespace kelvora::shell {

void show_startup_error_and_exit(const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "kelvora: %s\n", text.c_str());
    std::_Exit(101);
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  const std::string caption = fmt::format("{} paleidimo klaida", config::PRODUCT_NAME);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  std::_Exit(1);
}

}  // namespace kelvora::shell
