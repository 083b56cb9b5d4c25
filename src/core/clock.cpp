#include "core/clock.h"

#include <chrono>

namespace kelvora {

Timestamp SystemClock::now() const {
  // system_clock counts Unix time (UTC without leap seconds) since C++20.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return Timestamp{seconds.count(), static_cast<std::uint32_t>(nanos.count())};
}

}  // namespace kelvora
