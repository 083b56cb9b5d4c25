#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace kelvora::shell::test_hooks {

// Hooks for the window tests. They do something only in the test variant of the program
// (built with KELVORA_GUI_TEST_HOOKS, which the release build refuses); in the shipped program
// every one of them is a no-op that returns its input.

// Whether this binary was built with the hooks.
bool enabled();

// The delay of a UI timer: `delay`, or KELVORA_TEST_UI_TIMER_SECONDS in the test variant.
std::chrono::seconds ui_timer_delay(std::chrono::seconds delay);
// The script-dialog time limit: `limit`, or KELVORA_TEST_SCRIPT_DIALOG_SECONDS in the test variant.
std::chrono::seconds script_dialog_limit(std::chrono::seconds limit);

// Test variant: KELVORA_TEST_STARTUP_ERROR, a text that start-up then fails with (to test the
// start-up error box and its exit status).
std::optional<std::string> forced_startup_error();

// Test variant: adds the `kelvoraTest` message handler (lines written to stdout) to the content
// manager.
void install_reporter(WebKitUserContentManager* manager);
// Test variant: runs the script file named by KELVORA_TEST_SCRIPT in the page each time a page
// has loaded.
void on_page_loaded(WebKitWebView* view);
// Test variant: writes a "fresh-page" note with the milliseconds from the lock to the fresh
// view taking its place.
void on_fresh_page_shown(gint64 milliseconds);
// Test variant: writes the shown script dialog's title and button labels to stdout.
void on_script_dialog_shown(GtkWidget* dialog);

}  // namespace kelvora::shell::test_hooks
