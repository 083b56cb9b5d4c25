#pragma once

namespace kelvora::shell {

// The window process's allocator, chosen so that what it frees does not keep its content. The
// texts of every command pass through WebKit in this process (the bridge's messages, the script
// values of the window's own script context), and WebKit frees them without wiping: its own
// allocator keeps freed blocks as they were, and so does glibc's per-thread cache. So this
// process runs with WebKit's allocator switched to the system one (Malloc=1) and glibc filling
// each freed block (glibc.malloc.perturb) with no per-thread cache (glibc.malloc.tcache_count=0).
// glibc reads its settings only when a program starts, so they are set before the window
// program starts: by the `kelvora` program, which loads neither GTK nor WebKit and starts the
// window program beside it, or by the window program starting itself again.

// Starts PROGRAM in place of this process, with ARGV, with the settings set. Returns only when
// PROGRAM could not be started, with the environment as it was (errno tells why).
void exec_with_wiping_allocator(const char* program, char** argv);

// At the very start of the window program's main, before any thread or WebKit object exists:
// when it was started without the settings, starts it again, once, with them. Returns only with
// the settings set (or when the restart could not be made, with the allocator as it was).
void restart_with_wiping_allocator(char** argv);

// Takes the settings out of the environment again, so that the processes WebKit starts (whose
// memory goes with them) and the browser keep their usual allocator. After the first WebKit
// object exists (WebKit has read its setting then) and before the first web view.
void keep_wiping_allocator_to_this_process();

}  // namespace kelvora::shell
