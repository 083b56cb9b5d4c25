#include "vault/part_threads.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "core/secure_memory.h"

namespace kelvora::vault {
namespace {

// How long a thread spins for a change before it sleeps: longer than the calling thread's work
// between two jobs of an unlock (tens of microseconds) and than the threads' spread in finishing
// a job (waking a sleeping thread takes up to hundreds of microseconds on a virtual machine, so
// the last may start that much after the first), far shorter than the key derivation.
constexpr auto kSpinFor = std::chrono::milliseconds(1);

void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until `value` is no longer `old` (spinning for a moment, then asleep) and returns it.
template <class T>
T wait_for_change(const std::atomic<T>& value, T old) noexcept {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned spins = 1;; ++spins) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    relax();
    if (spins % 64 != 0) continue;
    if (std::chrono::steady_clock::now() >= until) break;
    // On a machine with more threads ready than cores, the spinning gives way.
    std::this_thread::yield();
  }
  while (true) {
    value.wait(old, std::memory_order_acquire);
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

// The cores the process may run on, the calling thread's own last: the threads are placed on the
// others first, so that none shares the caller's core while another core stands idle (the
// scheduler tends to put a new thread beside the one that starts it, and two parts on one core
// take twice as long as the rest).
std::vector<int> cores_for_threads() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return {};
  const int own = sched_getcpu();
  std::vector<int> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &usable) && cpu != own) cores.push_back(cpu);
  }
  if (own >= 0 && CPU_ISSET(own, &usable)) cores.push_back(own);
  return cores;
}

}  // namespace

PartThreads::PartThreads(std::size_t threads) {
  try {
    workers_.reserve(threads);
    const std::vector<int> cores = threads == 0 ? std::vector<int>{} : cores_for_threads();
    for (std::size_t k = 1; k <= threads; ++k) {
      std::jthread& worker = workers_.emplace_back([this, k] { serve(k); });
      // With a core each, as far as there are cores (best effort: a refusal leaves it free).
      if (cores.size() > 1) {
        cpu_set_t core;
        CPU_ZERO(&core);
        CPU_SET(cores[(k - 1) % cores.size()], &core);
        (void)pthread_setaffinity_np(worker.native_handle(), sizeof core, &core);
      }
    }
  } catch (const std::exception&) {
    // Fewer threads: the parts beyond them are read on the calling thread.
  }
}

PartThreads::~PartThreads() {
  end();
  // Every thread has seen the end, after which it reads nothing of the set: each is let go to
  // scrub its stack and end on its own. Waiting for a thread's end would cost a wake-up each,
  // hundreds of microseconds on a virtual machine.
  for (std::size_t left = running_.load(std::memory_order_acquire); left != 0;) {
    left = wait_for_change(running_, left);
  }
  for (std::jthread& worker : workers_) worker.detach();
}

void PartThreads::start_job() noexcept {
  running_.store(workers_.size(), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
}

void PartThreads::serve(std::size_t k) {
  std::uint32_t seen = 0;
  while (true) {
    seen = wait_for_change(generation_, seen);
    const bool ending = ending_;
    if (!ending && k < parts_) (*part_)(k);
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
    if (ending) break;
  }
  // The parts passed through this thread's frames; its stack may be kept for the next thread.
  scrub_stack();
}

void PartThreads::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  const std::size_t served = ended_ || parts == 0 ? 0 : std::min(workers_.size(), parts - 1);
  if (served != 0) {
    part_ = &part;
    parts_ = parts;
    start_job();
  }
  if (parts != 0) part(0);
  for (std::size_t k = served + 1; k < parts; ++k) part(k);
  if (served == 0) return;
  for (std::size_t left = running_.load(std::memory_order_acquire); left != 0;) {
    left = wait_for_change(running_, left);
  }
}

void PartThreads::end() noexcept {
  if (ended_) return;
  ended_ = true;
  if (workers_.empty()) return;
  ending_ = true;
  start_job();
}

}  // namespace kelvora::vault
