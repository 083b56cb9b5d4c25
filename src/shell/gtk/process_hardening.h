#pragma once

namespace kelvora::shell {

// Switches core dumps off for the whole process: a dump would hold the vault key and every entry
// in clear. Also keeps other processes of the same user from attaching (PR_SET_DUMPABLE 0).
void disable_core_dumps();

// Removes the variables that make WebKit serve the page to a remote inspector. Must run before
// the first WebKit object exists.
void remove_inspector_environment();

}  // namespace kelvora::shell
