#pragma once

#include <optional>

#include "core/secret_buffer.h"

namespace kelvora::shell::harness {

// Reads lines from a descriptor into secret buffers (a line may carry a master password).
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its line feed (and without a carriage return before it), or none at
  // the end of input. A last line without a line feed still counts.
  std::optional<SecretText> next();

 private:
  int fd_;
  SecretText pending_;
  bool at_end_ = false;
};

}  // namespace kelvora::shell::harness
