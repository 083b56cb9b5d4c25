#pragma once

#include "shell/gtk/gtk_browser_service.h"
#include "shell/gtk/gtk_clipboard_service.h"
#include "shell/gtk/gtk_dialog_service.h"
#include "shell/host.h"

namespace kelvora::shell {

// What the GTK window provides to the command layer.
class GtkHost final : public Host {
 public:
  DialogService& dialogs() override { return dialogs_; }
  ClipboardService& clipboard() override { return clipboard_; }
  BrowserService& browser() override { return browser_; }
  const Clock& clock() override { return clock_; }
  RandomSource& random() override { return random_; }
  vault::FileOperations& files() override { return files_; }
  void run_on_ui_after(std::chrono::seconds delay, std::function<void()> task) override;

  GtkDialogService& gtk_dialogs() { return dialogs_; }
  GtkClipboardService& gtk_clipboard() { return clipboard_; }
  GtkBrowserService& gtk_browser() { return browser_; }

 private:
  GtkDialogService dialogs_;
  GtkClipboardService clipboard_;
  GtkBrowserService browser_;
  SystemClock clock_;
  OsRandomSource random_;
  vault::PosixFileOperations files_;
};

}  // namespace kelvora::shell
