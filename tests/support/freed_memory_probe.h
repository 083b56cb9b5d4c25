#pragma once

#include <cstddef>
#include <string_view>

namespace kelvora::testing {

// While alive, every block given back through the global deallocation functions or to the secret
// arena is searched for the marker before it is freed or reused; hits() counts the blocks that
// still held it.
class FreedMemoryProbe {
 public:
  explicit FreedMemoryProbe(std::string_view marker);
  ~FreedMemoryProbe();
  FreedMemoryProbe(const FreedMemoryProbe&) = delete;
  FreedMemoryProbe& operator=(const FreedMemoryProbe&) = delete;

  std::size_t hits() const;
};

}  // namespace kelvora::testing
