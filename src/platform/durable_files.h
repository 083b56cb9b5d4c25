#pragma once

#include <cstddef>
#include <string>

namespace kelvora::platform {

// Durable file steps for saving a vault. Every function returns 0 or the errno value of the
// failing call; nothing here throws or allocates beyond a path string. Descriptors are always
// close-on-exec, so a child process (a browser, a helper GTK starts) never inherits one.

// write_all's answer when write(2) took no bytes at all (the caller reports "failed to write
// whole buffer"). Negative, so it never collides with an errno value.
inline constexpr int WROTE_ZERO_BYTES = -1;

// Creates a new file for writing only, mode 0600: O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC.
// An existing file, or any link (even a dangling one), is refused with EEXIST.
int create_new_file(const std::string& path, int& fd) noexcept;

// Writes all `size` bytes, continuing after short writes and retrying EINTR.
int write_all(int fd, const void* data, std::size_t size) noexcept;

// fsync(2) of the file; a failure is a failure, never retried.
int sync_file(int fd) noexcept;

// close(2) once; EINTR counts as closed (Linux has released the descriptor by then).
int close_file(int fd) noexcept;

// fsync(2) of the folder that holds `path`, so that a create, rename or unlink in it is durable.
int sync_parent_folder(const std::string& path) noexcept;

// rename(2), replacing `to` atomically when it exists, then syncs the folder(s).
int rename_replacing(const std::string& from, const std::string& to) noexcept;

// renameat2(RENAME_NOREPLACE): EEXIST when `to` exists. Where the file system lacks the flag
// (EINVAL) or the call is missing (ENOSYS), falls back to a check followed by rename(2). Syncs the
// folder(s) after a rename.
int rename_no_replace(const std::string& from, const std::string& to) noexcept;

// unlink(2), then syncs the folder. ENOENT when there was nothing to remove.
int remove_file(const std::string& path) noexcept;

}  // namespace kelvora::platform
