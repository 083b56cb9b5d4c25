#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvora::platform {

namespace {

int set_whole_file_lock(int fd, short type) noexcept {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;  // to the end of the file and beyond
  request.l_pid = 0;  // required for open-file-description locks
  if (::fcntl(fd, F_OFD_SETLK, &request) != 0) return errno;
  return 0;
}

}  // namespace

int open_lock_file(const std::string& path, int& fd) noexcept {
  // O_CLOEXEC matters: an inherited descriptor (a started browser, a helper process) would keep
  // the vault locked after this process let go. O_NOFOLLOW, as for every file beside the vault: a
  // link planted at the lock file's name would make the open create or lock its target instead.
  int opened;
  do {
    opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

int lock_whole_file(int fd) noexcept {
  return set_whole_file_lock(fd, F_WRLCK);
}

void unlock_and_close(int fd) noexcept {
  if (fd < 0) return;
  (void)set_whole_file_lock(fd, F_UNLCK);
  // No retry on EINTR: the descriptor is released either way on Linux.
  (void)::close(fd);
}

unsigned long link_count(const std::string& path) noexcept {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<unsigned long>(info.st_nlink);
}

int descriptor_status(int fd) noexcept {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  return 0;
}

}  // namespace kelvora::platform
