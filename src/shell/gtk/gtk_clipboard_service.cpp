#include "shell/gtk/gtk_clipboard_service.h"

#include <cstring>
#include <memory>

#include "shell/gtk/guarded.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {

struct GtkClipboardService::Payload {
  SecretText text;
  GtkClipboardService* owner;
};

namespace {

enum TargetInfo : guint { TEXT_TARGET = 1, PASSWORD_HINT_TARGET = 2 };
constexpr const char* PASSWORD_HINT = "x-kde-passwordManagerHint";

GtkClipboard* system_clipboard() {
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

}  // namespace

struct ClipboardCallbacks {
  static void get(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* payload = static_cast<GtkClipboardService::Payload*>(data);
    if (info == PASSWORD_HINT_TARGET) {
      static const guchar secret[] = {'s', 'e', 'c', 'r', 'e', 't'};
      gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, secret,
                             sizeof secret);
      return;
    }
    const char* text = payload->text.empty() ? "" : payload->text.data();
    gtk_selection_data_set_text(selection, text, static_cast<gint>(payload->text.size()));
  }

  // Runs when another owner takes the clipboard, on gtk_clipboard_clear and when our own next
  // copy replaces this one: the text is wiped with the payload.
  static void clear(GtkClipboard*, gpointer data) {
    auto* payload = static_cast<GtkClipboardService::Payload*>(data);
    if (payload->owner != nullptr && payload->owner->current_ == payload)
      payload->owner->current_ = nullptr;
    delete payload;
  }

  // Takes the clipboard with nothing in it and lets go, so that it ends up empty.
  static void empty_clipboard(GtkClipboardService& service) {
    GtkClipboard* clipboard = system_clipboard();
    auto* payload = new GtkClipboardService::Payload{SecretText(), &service};
    GtkTargetEntry entry{const_cast<gchar*>("UTF8_STRING"), 0, TEXT_TARGET};
    if (!gtk_clipboard_set_with_data(clipboard, &entry, 1, get, clear, payload)) {
      delete payload;
      return;
    }
    service.current_ = payload;
    gtk_clipboard_clear(clipboard);
  }

  struct ReadBack {
    GtkClipboardService* service;
    std::shared_ptr<SecretText> expected;
  };

  static void compare_read_back(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<ReadBack> read(static_cast<ReadBack*>(data));
    if (text == nullptr) return;  // nothing readable: leave it alone
    const std::size_t length = std::strlen(text);
    const SecretText& expected = *read->expected;
    if (length == expected.size() && std::memcmp(text, expected.data(), length) == 0) {
      guarded([&] { empty_clipboard(*read->service); });
    }
  }
};

Result<void> GtkClipboardService::write_text(const SecretText& text) {
  if (!on_ui_thread()) return AppError::message("Iškarpinė pasiekiama tik iš sąsajos gijos");
  GtkClipboard* clipboard = system_clipboard();
  if (clipboard == nullptr) return AppError::message("Sistemos iškarpinė nepasiekiama");

  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, TEXT_TARGET);
  gtk_target_list_add(list, gdk_atom_intern_static_string(PASSWORD_HINT), 0, PASSWORD_HINT_TARGET);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);

  auto* payload = new Payload{text.clone(), this};
  const gboolean ok =
      gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                  ClipboardCallbacks::get, ClipboardCallbacks::clear, payload);
  gtk_target_table_free(targets, count);
  if (!ok) {
    delete payload;
    return AppError::message("Nepavyko įrašyti teksto į sistemos iškarpinę");
  }
  current_ = payload;
  return success();
}

void GtkClipboardService::clear_if_still_holds(SecretText text) {
  auto expected = std::make_shared<SecretText>(std::move(text));
  run_on_ui([this, expected] {
    guarded([&] {
      if (current_ != nullptr) {
        // Still the owner: what we serve is what we copied, no read needed.
        if (current_->text == *expected) gtk_clipboard_clear(system_clipboard());
        return;
      }
      // Another program owns it: read its text asynchronously (never wait_for_text, whose nested
      // loop could dispatch a command) and empty it only on an exact match.
      gtk_clipboard_request_text(system_clipboard(), ClipboardCallbacks::compare_read_back,
                                 new ClipboardCallbacks::ReadBack{this, expected});
    });
  });
}

}  // namespace kelvora::shell
