#include "vault/part_threads.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "core/secure_memory.h"

namespace kelvora::vault {
namespace {

constexpr std::size_t kStackBytes = std::size_t{2} << 20;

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

// Spins for a moment until `value` is no longer `old`; its new value, or `old` when it did not
// change meanwhile.
template <class T>
T spin_for_change(const std::atomic<T>& value, T old) noexcept {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned spins = 1;; ++spins) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    relax();
    if (spins % 64 != 0) continue;
    if (std::chrono::steady_clock::now() >= until) return old;
    // On a machine with more threads ready than cores, the spinning gives way.
    std::this_thread::yield();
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
  } catch (const std::bad_alloc&) {
    return;  // no threads: every part runs on the calling thread
  }
  // Stacks of their own size: glibc keeps at most 40 MiB of ended threads' stacks for new ones,
  // and with the default 8 MiB each a set's stacks did not fit beside the key derivation's, so
  // that starts mapped fresh stacks and ends unmapped them (seven starts took 1.9-2.2 ms in an
  // unlock, 1.5-1.8 with these). The parts need far less: the deepest JSON value is 128 levels.
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  (void)pthread_attr_setstacksize(&attributes, kStackBytes);
  const std::vector<int> cores = threads == 0 ? std::vector<int>{} : cores_for_threads();
  for (std::size_t k = 0; k < threads; ++k) {
    Worker& worker = workers_.emplace_back(Worker{.set = this});
    if (pthread_create(&worker.thread, &attributes, &PartThreads::start, &worker) != 0) {
      // Fewer threads: the parts beyond them are read on the calling thread.
      workers_.pop_back();
      break;
    }
    // With a core each, as far as there are cores (best effort: a refusal leaves it free). The
    // thread reads only the fields a job publishes, so `core` needs no ordering with it.
    if (cores.size() > 1) {
      const int held = cores[k % cores.size()];
      cpu_set_t core;
      CPU_ZERO(&core);
      CPU_SET(held, &core);
      if (pthread_setaffinity_np(worker.thread, sizeof core, &core) == 0) worker.core = held;
    }
  }
  pthread_attr_destroy(&attributes);
}

void* PartThreads::start(void* worker) noexcept {
  const Worker& self = *static_cast<const Worker*>(worker);
  self.set->serve(self);
  return nullptr;
}

PartThreads::~PartThreads() {
  end();
  // Once every thread has seen the end, after which it reads nothing of the set, each is let go
  // to end on its own: waiting for a thread's end would cost a wake-up each, hundreds of
  // microseconds on a virtual machine. They see it at once (spinning since the last job) or as
  // soon as they wake; the count is not awaited asleep, since a thread that touched the set to
  // wake the caller could find it gone.
  while (running_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  for (Worker& worker : workers_) pthread_detach(worker.thread);
}

const PartThreads::Worker* PartThreads::worker_on_own_core() const noexcept {
  const int own = sched_getcpu();
  if (own < 0) return nullptr;
  for (const Worker& worker : workers_) {
    if (worker.core == own) return &worker;
  }
  return nullptr;
}

std::size_t PartThreads::threads() const {
  if (ending_) return 0;
  return workers_.size() - (worker_on_own_core() != nullptr ? 1 : 0);
}

template <class T>
T PartThreads::wait_for_change(const std::atomic<T>& value, T old, bool spin) noexcept {
  if (spin) {
    if (const T now = spin_for_change(value, old); now != old) return now;
  }
  std::unique_lock hold(sleep_mutex_);
  T now = old;
  woken_.wait(hold, [&] { return (now = value.load(std::memory_order_acquire)) != old; });
  return now;
}

void PartThreads::wake_sleepers() noexcept {
  // A thread between its last look at the value and its sleep holds the mutex: once it is taken
  // here, every such thread sleeps and hears the notification, or looks again and sees the change.
  { std::lock_guard hold(sleep_mutex_); }
  woken_.notify_all();
}

void PartThreads::start_job() noexcept {
  running_.store(workers_.size(), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  wake_sleepers();
}

void PartThreads::serve(const Worker& self) {
  std::uint32_t seen = 0;
  // A thread left out of a job (the one on its caller's core) sleeps at once, not to take turns
  // with the caller on that core.
  bool spin = true;
  while (true) {
    seen = wait_for_change(generation_, seen, spin);
    if (ending_) {
      // The last touch of the set: it may be gone as soon as the count reaches zero.
      running_.fetch_sub(1, std::memory_order_release);
      return;
    }
    spin = self.part != kNoPart;
    if (spin) {
      (*part_)(self.part);
      // Before the run returns: a set kept for the process may sleep for hours between jobs.
      scrub_stack();
    }
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) wake_sleepers();
  }
}

void PartThreads::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  const std::unique_lock job(job_mutex_, std::try_to_lock);
  std::size_t next = 1;  // the first part no thread takes
  if (job.owns_lock() && !ending_ && parts > 1) {
    const Worker* beside = worker_on_own_core();
    for (Worker& worker : workers_) {
      worker.part = &worker != beside && next < parts ? next++ : kNoPart;
    }
  }
  const bool served = next > 1;
  if (served) {
    part_ = &part;
    start_job();
  }
  if (parts != 0) part(0);
  for (std::size_t k = next; k < parts; ++k) part(k);
  if (!served) return;
  for (std::size_t left = running_.load(std::memory_order_acquire); left != 0;) {
    left = wait_for_change(running_, left, true);
  }
}

void PartThreads::end() noexcept {
  const std::lock_guard job(job_mutex_);
  if (ending_) return;
  ending_ = true;
  if (!workers_.empty()) start_job();
}

}  // namespace kelvora::vault
