#pragma once

#include <sched.h>

namespace kelvora::testing {

// The cores the calling thread may run on (none when they cannot be read).
inline cpu_set_t usable_cores() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) CPU_ZERO(&usable);
  return usable;
}

// Whether a set of `threads` part threads fits beside a caller held by HeldToLastCore.
inline bool room_beside_held_caller(int threads) {
  const cpu_set_t usable = usable_cores();
  return CPU_COUNT(&usable) >= threads + 2;
}

// Holds the calling thread to the highest core it may run on while it lives. Part threads leave
// out the one held to their caller's core, so a caller the scheduler moves could change which
// threads take parts. A set of part threads made before, with at most two threads fewer than the
// usable cores, holds none to that core (it takes the cores in ascending order, its maker's last).
class HeldToLastCore {
 public:
  HeldToLastCore() : before_(usable_cores()) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) core_ = cpu;
    }
    if (core_ < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core_, &one);
    held_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  HeldToLastCore(const HeldToLastCore&) = delete;
  HeldToLastCore& operator=(const HeldToLastCore&) = delete;
  ~HeldToLastCore() {
    if (held_) sched_setaffinity(0, sizeof before_, &before_);
  }

  bool held() const { return held_; }
  int core() const { return core_; }

 private:
  cpu_set_t before_;
  int core_ = -1;
  bool held_ = false;
};

}  // namespace kelvora::testing
