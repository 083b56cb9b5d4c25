#include "shell/task_pool.h"

#include <exception>
#include <new>
#include <system_error>

#include "core/secure_memory.h"

namespace kelvora::shell {

namespace {

std::size_t default_worker_count() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
}

}  // namespace

TaskPool::TaskPool(std::size_t workers)
    : worker_target_(workers == 0 ? default_worker_count() : workers) {
  // Started here, not in the middle of serving a request: a thread's start runs through the
  // dynamic linker, which saves registers onto the stack of whoever calls it.
  std::lock_guard lock(mutex_);
  start_workers_locked();
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TaskPool::start_workers_locked() {
  workers_.reserve(worker_target_);
  while (workers_.size() < worker_target_) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Run with the workers that did start; with none, submit reports the failure.
      return;
    }
  }
}

Result<void> TaskPool::submit(PoolTask task) {
  try {
    {
      std::lock_guard lock(mutex_);
      if (workers_.size() < worker_target_) start_workers_locked();
      if (workers_.empty())
        return AppError::message(
            "Sistema neleido paleisti gijos komandai vykdyti; uždarykite kitas programas ir "
            "pakartokite");
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return success();
  } catch (const std::bad_alloc&) {
    return AppError::message("Komandai į eilę įrašyti pritrūko atminties");
  }
}

void TaskPool::work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    PoolTask task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A stray fault ends this task only; what it held is released when it is destroyed.
    }
    { PoolTask done = std::move(task); }
    scrub_stack();
    lock.lock();
    --running_;
    if (running_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

void TaskPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

}  // namespace kelvora::shell
