#include "shell/gtk/gtk_dialog_service.h"

#include <cctype>

#include "shell/gtk/answer_once.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/ui_thread.h"

namespace kelvora::shell {
namespace {

using PathAnswer = Result<std::optional<std::string>>;
using PathPending = AnswerOnce<PathAnswer>;
using YesNoPending = AnswerOnce<Result<bool>>;

constexpr const char* PENDING_KEY = "kelvora-pending-answer";

const char* UI_THREAD_ERROR = "Dialogo negalima rodyti iš sąsajos gijos";
const char* NOT_A_PATH_ERROR = "Pasirinkto failo negalima perduoti kaip failų sistemos kelio";

template <class Pending>
using AnswerOf = decltype(std::declval<Pending&>().future().get());

// Kept on the dialog object: answers `on_destroy` when the object goes away unanswered.
template <class Pending>
struct PendingHolder {
  std::shared_ptr<Pending> pending;
  AnswerOf<Pending> on_destroy;
};

template <class Pending>
void attach_pending(gpointer object, const std::shared_ptr<Pending>& pending,
                    AnswerOf<Pending> on_destroy) {
  g_object_set_data_full(
      G_OBJECT(object), PENDING_KEY, new PendingHolder<Pending>{pending, std::move(on_destroy)},
      [](gpointer data) {
        auto* holder = static_cast<PendingHolder<Pending>*>(data);
        guarded([holder] { holder->pending->answer(std::move(holder->on_destroy)); });
        delete holder;
      });
}

template <class Pending>
Pending& pending_of(gpointer object) {
  return *static_cast<PendingHolder<Pending>*>(g_object_get_data(G_OBJECT(object), PENDING_KEY))
              ->pending;
}

void answer_file_response(GtkNativeDialog* dialog, gint response) {
  auto& pending = pending_of<PathPending>(dialog);
  if (response != GTK_RESPONSE_ACCEPT) {
    pending.answer(PathAnswer(std::optional<std::string>()));
    return;
  }
  gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (filename == nullptr) {
    pending.answer(PathAnswer(AppError::message(NOT_A_PATH_ERROR)));
    return;
  }
  std::unique_ptr<gchar, decltype(&g_free)> owned(filename, &g_free);
  pending.answer(PathAnswer(std::optional<std::string>(std::string(filename))));
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer) {
  guarded([&] { answer_file_response(dialog, response); });
  // Drops the last reference; the destroy notify then gives its cancel answer if none was given.
  g_object_unref(dialog);
}

void show_file_chooser(GtkWindow* parent, const FileDialogRequest& request,
                       const std::shared_ptr<PathPending>& pending) {
  const bool save = request.kind == FileDialogKind::Save;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      request.title.c_str(), parent,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  attach_pending(native, pending, PathAnswer(std::optional<std::string>()));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.proposed_name)
      gtk_file_chooser_set_current_name(chooser, request.proposed_name->c_str());
  }
  if (request.filter) {
    // The chooser takes the floating reference.
    gtk_file_chooser_add_filter(chooser, new_file_filter(*request.filter));
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  g_signal_connect(native, "response", G_CALLBACK(on_file_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void on_yes_no_response(GtkDialog* dialog, gint response, gpointer) {
  guarded(
      [&] { pending_of<YesNoPending>(dialog).answer(Result<bool>(response == GTK_RESPONSE_YES)); });
  // The destroy notify answers no if the answer above could not be given.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_yes_no(GtkWindow* parent, const std::string& title, const SecretText& text,
                 const std::shared_ptr<YesNoPending>& pending) {
  // The text goes in as an argument of "%.*s": the URL holds '%' escapes and must not be markup.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_INFO, GTK_BUTTONS_YES_NO, "%.*s", static_cast<int>(text.size()), text.data());
  attach_pending(dialog, pending, Result<bool>(false));
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_yes_no_response), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

std::string case_insensitive_pattern(std::string_view extension, std::string_view suffix) {
  std::string pattern = "*.";
  std::string text(extension);
  text.append(suffix);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern.push_back('[');
      pattern.push_back(static_cast<char>(std::tolower(u)));
      pattern.push_back(static_cast<char>(std::toupper(u)));
      pattern.push_back(']');
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern.push_back('[');
      pattern.push_back(c);
      pattern.push_back(']');
    } else {
      pattern.push_back(c);
    }
  }
  return pattern;
}

std::vector<std::string> file_filter_patterns(const FileFilter& filter) {
  std::vector<std::string> patterns;
  for (const auto& extension : filter.extensions) {
    patterns.push_back(case_insensitive_pattern(extension));
    for (const auto& suffix : filter.sibling_suffixes) {
      patterns.push_back(case_insensitive_pattern(extension, suffix));
    }
  }
  return patterns;
}

GtkFileFilter* new_file_filter(const FileFilter& filter) {
  GtkFileFilter* made = gtk_file_filter_new();
  gtk_file_filter_set_name(made, filter.name.c_str());
  for (const auto& pattern : file_filter_patterns(filter)) {
    gtk_file_filter_add_pattern(made, pattern.c_str());
  }
  return made;
}

Result<std::optional<std::string>> GtkDialogService::pick_file(const FileDialogRequest& request) {
  if (on_ui_thread()) return AppError::message(UI_THREAD_ERROR);
  auto pending = std::make_shared<PathPending>(PathAnswer(std::optional<std::string>()));
  auto answer = pending->future();
  post_to_ui([this, request, pending] { show_file_chooser(parent_, request, pending); });
  pending.reset();
  return answer.get();
}

Result<bool> GtkDialogService::ask_yes_no(const std::string& title, const SecretText& text) {
  if (on_ui_thread()) return AppError::message(UI_THREAD_ERROR);
  auto pending = std::make_shared<YesNoPending>(Result<bool>(false));
  auto answer = pending->future();
  auto shown = std::make_shared<SecretText>(text.clone());
  post_to_ui([this, title, shown, pending] { show_yes_no(parent_, title, *shown, pending); });
  pending.reset();
  return answer.get();
}

}  // namespace kelvora::shell
