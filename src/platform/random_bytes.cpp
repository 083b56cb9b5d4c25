#include "platform/random_bytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvora::platform {

namespace {

// getrandom(2) serves at most 33554431 bytes per call; larger requests come back short.
constexpr std::size_t kMaxRequest = 1 << 20;

}  // namespace

int fill_random_bytes_from_urandom(std::span<std::uint8_t> out) noexcept {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  // A regular file planted at that path would give predictable bytes.
  if (!S_ISCHR(info.st_mode)) {
    ::close(fd);
    return ENODEV;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) {
      ::close(fd);
      return EIO;
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return 0;
}

int fill_random_bytes(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t want = out.size() - done;
    if (want > kMaxRequest) want = kMaxRequest;
    // No GRND_NONBLOCK (early-boot EAGAIN) and no GRND_RANDOM (short reads from the blocking pool).
    const ssize_t got = ::getrandom(out.data() + done, want, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // ENOSYS (old kernel), EPERM (seccomp filter) and anything else: the device is the fallback
      // for the bytes still missing.
      return fill_random_bytes_from_urandom(out.subspan(done));
    }
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

}  // namespace kelvora::platform
