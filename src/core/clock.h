#pragma once

#include "core/timestamp.h"

namespace kelvora {

// The seam for the current time (entry stamps, password ages).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Timestamp now() const override;
};

}  // namespace kelvora
