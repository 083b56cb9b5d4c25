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

PartThreads::PartThreads(std::size_t threads, Placement placement) {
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
  const std::vector<int> cores =
      threads == 0 || placement == Placement::any_core ? std::vector<int>{} : cores_for_threads();
  for (std::size_t k = 1; k <= threads; ++k) {
    Worker& worker = workers_.emplace_back(Worker{this, k, {}});
    if (pthread_create(&worker.thread, &attributes, &PartThreads::start, &worker) != 0) {
      // Fewer threads: the parts beyond them are read on the calling thread.
      workers_.pop_back();
      break;
    }
    // With a core each, as far as there are cores (best effort: a refusal leaves it free).
    if (cores.size() > 1) {
      cpu_set_t core;
      CPU_ZERO(&core);
      CPU_SET(cores[(k - 1) % cores.size()], &core);
      (void)pthread_setaffinity_np(worker.thread, sizeof core, &core);
    }
  }
  pthread_attr_destroy(&attributes);
}

void* PartThreads::start(void* worker) noexcept {
  const Worker& self = *static_cast<const Worker*>(worker);
  self.set->serve(self.k);
  return nullptr;
}

PartThreads::~PartThreads() {
  end();
  // Once every thread has seen the end, after which it reads nothing of the set, each is let go
  // to end on its own: waiting for a thread's end would cost a wake-up each,
  // hundreds of microseconds on a virtual machine. They see it at once (spinning since the last
  // job) or as soon as they wake; the count is not awaited asleep, since a thread that touched
  // the set to wake the caller could find it gone.
  while (running_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  for (Worker& worker : workers_) pthread_detach(worker.thread);
}

template <class T>
T PartThreads::wait_for_change(const std::atomic<T>& value, T old) noexcept {
  if (const T now = spin_for_change(value, old); now != old) return now;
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

void PartThreads::serve(std::size_t k) {
  std::uint32_t seen = 0;
  while (true) {
    seen = wait_for_change(generation_, seen);
    if (ending_) {
      // The last touch of the set: it may be gone as soon as the count reaches zero.
      running_.fetch_sub(1, std::memory_order_release);
      return;
    }
    if (k < parts_) {
      (*part_)(k);
      // Before the run returns: a set kept for the process may sleep for hours between jobs.
      scrub_stack();
    }
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) wake_sleepers();
  }
}

void PartThreads::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  const std::unique_lock job(job_mutex_, std::try_to_lock);
  const std::size_t served =
      !job.owns_lock() || ending_ || parts == 0 ? 0 : std::min(workers_.size(), parts - 1);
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
  const std::lock_guard job(job_mutex_);
  if (ending_) return;
  ending_ = true;
  if (!workers_.empty()) start_job();
}

}  // namespace kelvora::vault
