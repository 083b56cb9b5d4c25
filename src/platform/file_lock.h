#pragma once

#include <string>

namespace kelvora::platform {

// The lock file of an open vault. The lock is an open-file-description lock (F_OFD_SETLK): it
// belongs to this descriptor alone, so a second descriptor on the same file, even in this
// process, cannot take it, and closing some other descriptor of the file does not drop it.

// Opens (creating with mode 0600, never truncating) the lock file read-write and close-on-exec;
// a link at `path` is never followed (ELOOP). Returns 0 with `fd` set, or the errno value.
int open_lock_file(const std::string& path, int& fd) noexcept;

// Requests an exclusive lock over the whole file without waiting. Returns 0 or the errno value;
// EAGAIN or EACCES means another descriptor holds it.
int lock_whole_file(int fd) noexcept;

// Unlocks the whole file once and closes the descriptor once; errors are ignored.
void unlock_and_close(int fd) noexcept;

// The number of names (hard links) the regular file at `path` has, links followed; 0 when it
// cannot be read (no file yet) or is not a regular file (whose own checks come later).
unsigned long link_count(const std::string& path) noexcept;

// Asks the system for the descriptor's metadata. Returns 0 or the errno value (EBADF for a
// descriptor that is no longer open).
int descriptor_status(int fd) noexcept;

}  // namespace kelvora::platform
