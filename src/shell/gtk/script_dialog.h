#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string_view>

namespace kelvora::shell {

// The page's alert, confirm and prompt as the shell's own modal dialog over `parent`: titled
// with the product name, its buttons in the page's `language` (lt, en, ru, de, es, fr), except
// the export question, whose text names its buttons "OK" and "Cancel" in every language. The page
// waits until it is answered, or until `limit` has passed (then it counts as cancelled), so a
// dialog nobody answers cannot hold the idle lock off. Returns false, with the page's dialog
// already answered as cancelled, when the dialog could not be set up.
bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog, std::string_view language,
                        std::chrono::seconds limit);

}  // namespace kelvora::shell
