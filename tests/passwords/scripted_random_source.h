#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/random_source.h"

namespace kelvora::testing {

// Serves a fixed script of bytes (then `filler`), counting requests and their sizes; can be
// told to refuse the next requests.
class ScriptedRandomSource final : public RandomSource {
 public:
  explicit ScriptedRandomSource(std::vector<std::uint8_t> script = {}, std::uint8_t filler = 0)
      : script_(std::move(script)), filler_(filler) {}

  Result<void> fill(std::span<std::uint8_t> out) override {
    ++requests_;
    request_sizes_.push_back(out.size());
    if (failing_ || (fail_after_ != 0 && requests_ > fail_after_)) {
      return AppError::message("entropy refused");
    }
    for (std::uint8_t& b : out) b = next_ < script_.size() ? script_[next_++] : filler_;
    return success();
  }

  void fail_from_now() { failing_ = true; }
  // Serves the first `requests` requests, then refuses.
  void fail_after(std::size_t requests) { fail_after_ = requests; }
  std::size_t requests() const { return requests_; }
  const std::vector<std::size_t>& request_sizes() const { return request_sizes_; }

 private:
  std::vector<std::uint8_t> script_;
  std::uint8_t filler_;
  std::size_t next_ = 0;
  std::size_t requests_ = 0;
  std::vector<std::size_t> request_sizes_;
  bool failing_ = false;
  std::size_t fail_after_ = 0;
};

// Serves 0, 1, 2, ... 255, 0, 1, ... : every byte value once per 256 draws.
class CountingRandomSource final : public RandomSource {
 public:
  Result<void> fill(std::span<std::uint8_t> out) override {
    for (std::uint8_t& b : out) b = next_++;
    return success();
  }

 private:
  std::uint8_t next_ = 0;
};

}  // namespace kelvora::testing
