#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace kelvora::platform {

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

RegularFile::~RegularFile() {
  close();
}

void RegularFile::close() noexcept {
  if (fd_ >= 0) (void)::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool RegularFile::open(const std::string& path, ReadFailure& failure) noexcept {
  close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure = {ReadStep::Open, errno, 0};
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = {ReadStep::Inspect, errno, 0};
    (void)::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = {ReadStep::NotRegular, 0, 0};
    (void)::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    failure = {ReadStep::Inspect, errno, 0};
    (void)::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return true;
}

int RegularFile::read_up_to(void* buffer, std::size_t capacity, std::size_t& count) noexcept {
  count = 0;
  if (fd_ < 0) return EBADF;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count < capacity) {
    const ssize_t got = ::read(fd_, bytes + count, capacity - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return 0;
}

bool open_regular_file(const std::string& path, std::uint64_t max_bytes, RegularFile& file,
                       ReadFailure& failure) noexcept {
  if (!file.open(path, failure)) return false;
  if (file.size() > max_bytes || file.size() > PTRDIFF_MAX) {
    failure = {ReadStep::TooLarge, 0, file.size()};
    file.close();
    return false;
  }
  return true;
}

bool read_regular_file(const std::string& path, std::uint64_t max_bytes,
                       std::vector<std::uint8_t>& out, ReadFailure& failure) noexcept {
  out.clear();
  RegularFile file;
  if (!open_regular_file(path, max_bytes, file, failure)) return false;
  const std::uint64_t size = file.size();
  try {
    out.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    failure = {ReadStep::Read, ENOMEM, size};
    return false;
  } catch (const std::length_error&) {
    failure = {ReadStep::Read, ENOMEM, size};
    return false;
  }
  std::size_t count = 0;
  if (const int error = file.read_up_to(out.data(), out.size(), count); error != 0) {
    out.clear();
    failure = {ReadStep::Read, error, size};
    return false;
  }
  out.resize(count);
  return true;
}

}  // namespace kelvora::platform
