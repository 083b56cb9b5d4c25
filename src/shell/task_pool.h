#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"

// The command layer's executor: every command body that waits or works long runs on it.
namespace kelvora::shell {

// A move-only callable that runs once.
class PoolTask {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, PoolTask> &&
           std::is_invocable_v<std::decay_t<F>&>) explicit PoolTask(F&& fn)
      : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(fn))) {}

  PoolTask(PoolTask&&) noexcept = default;
  PoolTask& operator=(PoolTask&&) noexcept = default;

  void operator()() { impl_->run(); }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Model final : Concept {
    explicit Model(F fn) : f(std::move(fn)) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Concept> impl_;
};

// A multi-threaded executor for fire-and-forget tasks. Every worker starts with the pool (a
// worker that could not start is started at a later submit). A task that throws is ended where
// it threw and the pool goes on (callers that must answer something wrap their task
// themselves). After each task the worker zeroes the stack depth the task may have used.
class TaskPool {
 public:
  // `workers` 0 means one worker per logical processor.
  explicit TaskPool(std::size_t workers = 0);
  // Lets every queued task run to its end, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task`. Fails, dropping the task (and so destroying what it holds), only when no
  // worker can be started or the queue cannot grow.
  Result<void> submit(PoolTask task);
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, PoolTask>) Result<void> submit(F&& fn) {
    return submit(PoolTask(std::forward<F>(fn)));
  }

  // The number of workers the pool runs once started.
  std::size_t worker_count() const { return worker_target_; }

  // Waits until no task is queued or running (each finished one with its stack scrubbed).
  void wait_idle();

 private:
  void start_workers_locked();
  void work();

  const std::size_t worker_target_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
  std::deque<PoolTask> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace kelvora::shell
