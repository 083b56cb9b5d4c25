#include "shell/gtk/script_dialog.h"

#include <array>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/test_hooks.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {
namespace {

struct ButtonTexts {
  std::string_view language;
  const char* ok;
  const char* cancel;
};

// Cancel as the page words it; OK as each language's dialogs word it.
constexpr std::array<ButtonTexts, 6> BUTTON_TEXTS{{
    {"lt", "Gerai", "Atšaukti"},
    {"en", "OK", "Cancel"},
    {"ru", "ОК", "Отмена"},
    {"de", "OK", "Abbrechen"},
    {"es", "Aceptar", "Cancelar"},
    {"fr", "OK", "Annuler"},
}};

// The page's export question is the same English text in every language and tells what its
// buttons mean by their names: its buttons carry those names, whatever the page's language.
constexpr std::string_view EXPORT_FORMAT_QUESTION = "OK = JSON, Cancel = CSV";
constexpr ButtonTexts EXPORT_FORMAT_BUTTONS{"", "OK", "Cancel"};

const ButtonTexts& button_texts(std::string_view language, WebKitScriptDialog* page_dialog) {
  const gchar* message = webkit_script_dialog_get_message(page_dialog);
  if (webkit_script_dialog_get_dialog_type(page_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM &&
      message != nullptr && std::string_view(message) == EXPORT_FORMAT_QUESTION) {
    return EXPORT_FORMAT_BUTTONS;
  }
  for (const ButtonTexts& texts : BUTTON_TEXTS) {
    if (texts.language == language) return texts;
  }
  return BUTTON_TEXTS.front();
}

// One asked dialog: answered once, by the user or by the time limit.
struct Asked {
  WebKitScriptDialog* page_dialog = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* entry = nullptr;  // prompt only
  bool answered = false;
};
using AskedHandle = std::shared_ptr<Asked>;

void answer(Asked& asked, gint response) {
  if (asked.answered) return;
  asked.answered = true;
  const bool yes = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(asked.page_dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(asked.page_dialog, yes ? TRUE : FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text the prompt answers null, as its Cancel does.
      if (yes) {
        webkit_script_dialog_prompt_set_text(asked.page_dialog,
                                             gtk_entry_get_text(GTK_ENTRY(asked.entry)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(asked.page_dialog);
  webkit_script_dialog_unref(asked.page_dialog);
  asked.page_dialog = nullptr;
  GtkWidget* window = asked.window;
  asked.window = nullptr;
  asked.entry = nullptr;
  gtk_widget_destroy(window);
}

void on_response(GtkDialog*, gint response, gpointer data) {
  guarded([data, response] { answer(**static_cast<AskedHandle*>(data), response); });
}

void forget_handle(gpointer data, GClosure*) {
  delete static_cast<AskedHandle*>(data);
}

GtkWidget* build_window(GtkWindow* parent, WebKitScriptDialog* page_dialog,
                        const ButtonTexts& texts, Asked& asked) {
  GtkWidget* window = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(window), std::string(config::PRODUCT_NAME).c_str());
  gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(window));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_set_spacing(GTK_BOX(content), 12);
  GtkWidget* message = gtk_label_new(webkit_script_dialog_get_message(page_dialog));
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  gtk_label_set_xalign(GTK_LABEL(message), 0.0F);
  gtk_container_add(GTK_CONTAINER(content), message);

  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(page_dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    asked.entry = gtk_entry_new();
    const gchar* preset = webkit_script_dialog_prompt_get_default_text(page_dialog);
    gtk_entry_set_text(GTK_ENTRY(asked.entry), preset != nullptr ? preset : "");
    gtk_entry_set_activates_default(GTK_ENTRY(asked.entry), TRUE);
    gtk_container_add(GTK_CONTAINER(content), asked.entry);
  }
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
    gtk_dialog_add_button(GTK_DIALOG(window), texts.cancel, GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(window), texts.ok, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
  return window;
}

}  // namespace

bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* page_dialog,
                        std::string_view language, std::chrono::seconds limit) {
  webkit_script_dialog_ref(page_dialog);
  AskedHandle asked;
  auto* signal_handle = static_cast<AskedHandle*>(nullptr);
  const bool timed = guarded(
      [&] {
        asked = std::make_shared<Asked>();
        asked->page_dialog = page_dialog;
        signal_handle = new AskedHandle(asked);
        post_to_ui_after(limit, [asked] {
          if (!asked->answered) gtk_dialog_response(GTK_DIALOG(asked->window), GTK_RESPONSE_NONE);
        });
        return true;
      },
      false);
  if (!timed) {
    // Without its time limit the dialog could hold the idle lock off: it is not shown at all.
    delete signal_handle;
    webkit_script_dialog_close(page_dialog);
    webkit_script_dialog_unref(page_dialog);
    return false;
  }
  asked->window = build_window(parent, page_dialog, button_texts(language, page_dialog), *asked);
  g_signal_connect_data(asked->window, "response", G_CALLBACK(on_response), signal_handle,
                        forget_handle, GConnectFlags{});
  gtk_widget_show_all(asked->window);
  test_hooks::on_script_dialog_shown(asked->window);
  return true;
}

}  // namespace kelvora::shell
