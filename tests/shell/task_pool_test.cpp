#include "shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "child_process.h"

namespace kelvora::shell {
namespace {

using namespace std::chrono_literals;

TEST(TaskPoolTest, DefaultsToOneWorkerPerLogicalProcessor) {
  TaskPool pool;
  const unsigned processors = std::thread::hardware_concurrency();
  EXPECT_EQ(pool.worker_count(), processors == 0 ? 1u : processors);
}

// Where the system refuses every new thread (RLIMIT_NPROC reached; not enforced for root, so a
// root test runs the child as nobody), a submit fails with a text in the program's language.
TEST(TaskPoolTest, NoThreadAllowedFailsTheSubmitWithItsOwnText) {
  const int status = in_child([] {
    const ThreadLimit limit = refuse_new_threads();
    if (limit != ThreadLimit::holds) return limit == ThreadLimit::not_set ? 4 : 3;
    TaskPool pool(2);
    const Result<void> submitted = pool.submit([] {});
    return !submitted.ok() &&
                   error_text(submitted.error()) ==
                       "Sistema neleido paleisti gijos komandai vykdyti; uždarykite kitas "
                       "programas ir pakartokite"
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0) << "3: threads still start, 4: the limit could not be set, -1: the child "
                          "crashed";
}

TEST(TaskPoolTest, RunsTasksConcurrentlyOnItsWorkers) {
  // Two tasks that each wait for the other can only finish if they run at the same time.
  TaskPool pool(2);
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  std::set<std::thread::id> threads;
  std::atomic<int> finished{0};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pool.submit([&] {
                      std::unique_lock lock(mutex);
                      ++started;
                      threads.insert(std::this_thread::get_id());
                      changed.notify_all();
                      if (changed.wait_for(lock, 30s, [&] { return started == 2; })) ++finished;
                    })
                    .ok());
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return started == 2; }));
  lock.unlock();
  for (int i = 0; i < 3000 && finished < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(TaskPoolTest, ThrowingTaskEndsAloneAndLaterTasksRun) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("stray"); }).ok());
    ASSERT_TRUE(pool.submit([] { throw 42; }).ok());
    ASSERT_TRUE(pool.submit([&] { ++ran; }).ok());
  }  // the destructor runs what is queued before joining
  EXPECT_EQ(ran, 1);
}

TEST(TaskPoolTest, DestructionRunsEveryQueuedTaskAndReleasesWhatTasksHold) {
  auto held = std::make_shared<int>(7);
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(pool.submit([&ran, held] { ++ran; }).ok());
    }
  }
  EXPECT_EQ(ran, 100);
  EXPECT_EQ(held.use_count(), 1);
}

TEST(TaskPoolTest, AcceptsMoveOnlyTasks) {
  std::atomic<int> value{0};
  {
    TaskPool pool(1);
    auto owned = std::make_unique<int>(5);
    ASSERT_TRUE(pool.submit([&value, owned = std::move(owned)] { value = *owned; }).ok());
  }
  EXPECT_EQ(value, 5);
}

}  // namespace
}  // namespace kelvora::shell
