#pragma once

#include <string>

namespace kelvora::shell {

// Shows a start-up failure in a blocking error box titled "Kelvora paleidimo klaida" (no owner
// window, one OK button) and ends the process with status 1 once it is dismissed. Runs before any
// main loop, so the dialog's own loop cannot re-enter anything. Without a display the text goes
// to stderr and the status is 101.
[[noreturn]] void show_startup_error_and_exit(const std::string& text);

}  // namespace kelvora::shell
