#pragma once

namespace kelvora::platform {

// Switches core dumps off for the whole process: a dump would hold the vault key and every entry
// in clear. Also keeps other processes of the same user from attaching or reading its memory
// (PR_SET_DUMPABLE 0).
void disable_core_dumps();

}  // namespace kelvora::platform
