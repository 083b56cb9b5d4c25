#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "config/app_config.h"
#include "core/result.h"
#include "shell/app_state.h"
#include "shell/gtk/gtk_host.h"
#include "shell/gtk/page_language.h"

namespace kelvora::shell {

class TaskPool;
class AssetScheme;
class PageViews;

// Everything the running window needs; lives for the whole process.
struct ShellContext {
  const config::AppConfig& config;
  AppState& state;
  GtkHost& host;
  TaskPool& tasks;
  std::string executable_path;
  std::unique_ptr<AssetScheme> assets;
  GtkWidget* window = nullptr;
  PageLanguage page_language;
  // The record of the window labelled "main", as the start-up hook found it.
  config::WindowConfig window_config;
  std::unique_ptr<PageViews> pages;
};

inline constexpr std::chrono::seconds SCRIPT_DIALOG_LIMIT{300};

// The start-up hook: builds the main window and its web view from the window record labelled
// "main", with the web view's data under KelvoraData/WebView2 beside the executable, and loads
// the start page. Its error ends the program with status 101.
Result<void> setup_app(ShellContext& shell);

// Screen-capture exclusion has no Linux API; always reports it unsupported.
Result<void> protect_window_content(GtkWidget* window);

}  // namespace kelvora::shell
