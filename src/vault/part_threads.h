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
// decryption of its payload, then the reading of its entries list). Between two jobs a thread
// spins for a moment before it sleeps: the jobs of one unlock follow each other within
// microseconds, and waking a sleeping thread takes up to hundreds of microseconds on a virtual
// machine. After each part a thread zeroes its stack, where the part's frames held what it
// worked on. A set may be made for one unlock or kept for the life of the process, so that no
// unlock waits for threads to start (a start takes hundreds of microseconds on a virtual machine).
class PartThreads {
 public:
  enum class Placement {
    // Each thread held to a core of its own, none to the caller's as far as there are cores:
    // for a set made by the thread that runs its jobs (the scheduler tends to put a new thread
    // beside the one that starts it, and two parts on one core take twice as long as the rest).
    own_cores,
    // Left to the scheduler: for a set kept for jobs from any thread, where a core held for a
    // thread may be the caller's. A woken thread goes back to its idle core, or to another idle
    // one when its own is busy.
    any_core,
  };

  // Starts up to `threads` threads (fewer when the system refuses one).
  explicit PartThreads(std::size_t threads, Placement placement = Placement::own_cores);
  PartThreads(const PartThreads&) = delete;
  PartThreads& operator=(const PartThreads&) = delete;
  // Ends the threads (as end() does) and lets them go once each has seen the end.
  ~PartThreads();

  // The threads that take parts: none once they were ended.
  std::size_t threads() const { return ending_ ? 0 : workers_.size(); }

  // Runs part(k) for every k in [0, parts): part 0 on the calling thread, part k on started
  // thread k - 1, and the parts beyond the threads on the calling thread after part 0. Returns
  // when all have returned and the threads that ran one have zeroed their stacks. part must not
  // throw. Safe to call from several threads: a run that
  // finds the threads busy with another's job runs all its parts on its own calling thread.
  void run(std::size_t parts, const std::function<void(std::size_t)>& part);

  // Lets the threads go: each ends while the caller goes on. Later runs run every part on the
  // calling thread. Waits for a run in progress.
  void end() noexcept;

 private:
  struct Worker {
    PartThreads* set;
    std::size_t k;
    pthread_t thread;
  };
  static void* start(void* worker) noexcept;
  void serve(std::size_t k);
  // Publishes the job in the fields below to every thread.
  void start_job() noexcept;
  // Waits until `value` is no longer `old` (spinning for a moment, then asleep) and returns it.
  template <class T>
  T wait_for_change(const std::atomic<T>& value, T old) noexcept;
  // Wakes the threads asleep in wait_for_change, after a value they wait on changed.
  void wake_sleepers() noexcept;

  // Written by the calling thread before a job is published (the generation's release) and read
  // by the threads after they saw it (its acquire); never while a job runs. `ending_` is set by
  // end(), also when there are no threads to tell.
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;
  bool ending_ = false;

  std::atomic<std::uint32_t> generation_{0};  // the number of jobs published
  std::atomic<std::size_t> running_{0};       // threads still in the current job
  std::mutex job_mutex_;                      // held by the caller whose job the threads run
  std::mutex sleep_mutex_;
  std::condition_variable woken_;
  std::vector<Worker> workers_;  // reserved up front: each thread holds its element's address
};

}  // namespace kelvora::vault
