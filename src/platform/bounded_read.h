#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::platform {

// Which step of reading a picked or sibling file failed.
enum class ReadStep {
  Open,        // open(2) failed
  Inspect,     // fstat(2) or switching back to blocking reads failed
  NotRegular,  // a directory, FIFO, socket or device (os_code 0)
  TooLarge,    // larger than the caller's bound (os_code 0; size holds the file's size)
  Read,        // read(2) failed, or the buffer could not be allocated (ENOMEM)
};

struct ReadFailure {
  ReadStep step = ReadStep::Open;
  int os_code = 0;
  std::uint64_t size = 0;
};

// A read-only descriptor on a regular file, closed when destroyed.
class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // Opens `path` following links, non-blocking so that a FIFO or a device cannot stall the open,
  // requires a regular file, then switches the descriptor back to blocking reads. Returns true
  // on success; otherwise `failure` says which step failed.
  bool open(const std::string& path, ReadFailure& failure) noexcept;

  // The size the file had when it was opened.
  std::uint64_t size() const noexcept { return size_; }

  // Reads until `capacity` bytes are in `buffer` or the file ends, continuing after short and
  // interrupted reads. Returns 0 with `count` set, or the errno value.
  int read_up_to(void* buffer, std::size_t capacity, std::size_t& count) noexcept;

  void close() noexcept;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Opens `path` as RegularFile::open does and checks its size against `max_bytes` (ReadStep::
// TooLarge with the size; also when the size cannot be addressed), for a caller that reads it
// into a buffer of its own.
bool open_regular_file(const std::string& path, std::uint64_t max_bytes, RegularFile& file,
                       ReadFailure& failure) noexcept;

// Reads a whole regular file of at most `max_bytes` bytes into `out` (replacing its content).
// Reads no more than the size the file had when opened; a file that shrank meanwhile gives the
// shorter content. An allocation failure is reported as ReadStep::Read with ENOMEM.
bool read_regular_file(const std::string& path, std::uint64_t max_bytes,
                       std::vector<std::uint8_t>& out, ReadFailure& failure) noexcept;

}  // namespace kelvora::platform
