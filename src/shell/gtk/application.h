#pragma once

namespace kelvora::shell {

// The program's start: builds the configuration on its thread, runs the release checks and the
// WebKitGTK version check, builds the main window and runs the GTK loop on this thread. Does not
// return: the process ends with 0 when the window closes, 1 after a start-up error box, and 101
// on a fatal start-up fault.
[[noreturn]] void run();

// Whether the WebKitGTK found at run time is at least 2.40 (the command bridge needs it).
bool webkit_version_supported(unsigned major, unsigned minor);

}  // namespace kelvora::shell
