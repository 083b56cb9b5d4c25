#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kelvora::vault {

// Threads that run the parts of jobs side by side, one job after another (an unlock's
// decryption of its payload, then the reading of its entries list), each held to a core of its
// own as far as there are cores. Between two jobs a thread spins for a moment before it sleeps:
// the jobs of one unlock follow each other within microseconds, and waking a sleeping thread
// takes up to hundreds of microseconds on a virtual machine. After each part a thread zeroes its
// stack, where the part's frames held what it worked on. A set may be made for one unlock or kept
// for the life of the process, so that no unlock waits for threads to start (a start takes
// hundreds of microseconds on a virtual machine).
class PartThreads {
 public:
  // Starts up to `threads` threads (fewer when the system refuses one), held to the cores the
  // process may run on in turn, the calling thread's core last: a set of one thread fewer than
  // the cores leaves the caller's core to it. The scheduler did not spread the threads itself:
  // it put new threads beside the one that started them, and woken ones often two to a core,
  // where two parts take twice as long as the rest.
  explicit PartThreads(std::size_t threads);
  PartThreads(const PartThreads&) = delete;
  PartThreads& operator=(const PartThreads&) = delete;
  // Ends the threads (as end() does) and lets them go once each has seen the end.
  ~PartThreads();

  // The threads that take parts of a run from the calling thread: all but one held to the
  // caller's core; none once they were ended.
  std::size_t threads() const;

  // Runs part(k) for every k in [0, parts): part 0 on the calling thread, parts 1, 2, ... on the
  // started threads in turn (leaving out one held to the caller's core, which would share it),
  // and the parts beyond them on the calling thread after part 0. Returns when all have returned
  // and the threads that ran one have zeroed their stacks. part must not throw. Safe to call
  // from several threads: a run that finds the threads busy with another's job runs all its
  // parts on its own calling thread.
  void run(std::size_t parts, const std::function<void(std::size_t)>& part);

  // Lets the threads go: each ends while the caller goes on. Later runs run every part on the
  // calling thread. Waits for a run in progress.
  void end() noexcept;

 private:
  static constexpr std::size_t kNoPart = static_cast<std::size_t>(-1);
  struct Worker {
    PartThreads* set;
    int core = -1;  // the core it is held to, or -1
    // Its part of the published job, or kNoPart; written with the job (see part_).
    std::size_t part = kNoPart;
    pthread_t thread{};
  };
  static void* start(void* worker) noexcept;
  void serve(const Worker& self);
  // The worker held to the calling thread's core, or null.
  const Worker* worker_on_own_core() const noexcept;
  // Publishes the job in the fields below to every thread.
  void start_job() noexcept;
  // Waits until `value` is no longer `old` (spinning for a moment first when `spin`, then
  // asleep) and returns it.
  template <class T>
  T wait_for_change(const std::atomic<T>& value, T old, bool spin) noexcept;
  // Wakes the threads asleep in wait_for_change, after a value they wait on changed.
  void wake_sleepers() noexcept;

  // Written by the calling thread before a job is published (the generation's release) and read
  // by the threads after they saw it (its acquire); never while a job runs. `ending_` is set by
  // end(), also when there are no threads to tell.
  const std::function<void(std::size_t)>* part_ = nullptr;
  bool ending_ = false;

  std::atomic<std::uint32_t> generation_{0};  // the number of jobs published
  std::atomic<std::size_t> running_{0};       // threads still in the current job
  std::mutex job_mutex_;                      // held by the caller whose job the threads run
  std::mutex sleep_mutex_;
  std::condition_variable woken_;
  std::vector<Worker> workers_;  // reserved up front: each thread holds its element's address
};

}  // namespace kelvora::vault
