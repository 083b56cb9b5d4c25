#include "platform/durable_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kelvora::platform {

namespace {

// The folder part of a path: "." for a bare name, "/" for a name directly under the root.
std::string parent_folder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // "a/b/" names b
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  std::size_t cut = slash;
  while (cut > 0 && path[cut - 1] == '/') --cut;
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

int sync_after_rename(const std::string& from, const std::string& to) noexcept {
  try {
    const std::string from_folder = parent_folder(from);
    const std::string to_folder = parent_folder(to);
    if (const int error = sync_parent_folder(to); error != 0) return error;
    if (from_folder != to_folder) return sync_parent_folder(from);
    return 0;
  } catch (...) {
    return ENOMEM;
  }
}

}  // namespace

int create_new_file(const std::string& path, int& fd) noexcept {
  int opened;
  do {
    opened =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

int write_all(int fd, const void* data, std::size_t size) noexcept {
  const auto* next = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return WROTE_ZERO_BYTES;
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int sync_file(int fd) noexcept {
  return ::fsync(fd) == 0 ? 0 : errno;
}

int close_file(int fd) noexcept {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

int sync_parent_folder(const std::string& path) noexcept {
  int folder;
  try {
    const std::string name = parent_folder(path);
    do {
      folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder < 0 && errno == EINTR);
  } catch (...) {
    return ENOMEM;
  }
  if (folder < 0) return errno;
  const int error = ::fsync(folder) == 0 ? 0 : errno;
  (void)::close(folder);
  return error;
}

int rename_replacing(const std::string& from, const std::string& to) noexcept {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  return sync_after_rename(from, to);
}

int rename_no_replace(const std::string& from, const std::string& to) noexcept {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No atomic form here: refuse any existing name (a link too), then rename.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  }
  return sync_after_rename(from, to);
}

int remove_file(const std::string& path) noexcept {
  if (::unlink(path.c_str()) != 0) return errno;
  return sync_parent_folder(path);
}

}  // namespace kelvora::platform
