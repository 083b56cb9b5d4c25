#include "vault/part_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "caller_core.h"

namespace kelvora::vault {
namespace {

using testing::HeldToLastCore;
using testing::usable_cores;

// Which thread ran each part of a job, and how often each part ran.
struct JobRecord {
  std::mutex guard;
  std::vector<std::thread::id> by_part;
  std::vector<int> times;

  explicit JobRecord(std::size_t parts) : by_part(parts), times(parts, 0) {}
  void operator()(std::size_t k) {
    std::lock_guard hold(guard);
    by_part[k] = std::this_thread::get_id();
    ++times[k];
  }
};

// Part 0 and the parts beyond the threads run on the caller, part k on thread k - 1, and each
// job after the first runs its parts on the same threads, whether it follows at once (the
// threads still spinning) or after they went to sleep.
TEST(PartThreads, EachJobRunsItsPartsOnTheSameThreads) {
  if (!testing::room_beside_held_caller(3)) GTEST_SKIP() << "fewer than 5 usable cores";
  const std::thread::id caller = std::this_thread::get_id();
  { PartThreads unused(3); }
  PartThreads threads(3);
  const HeldToLastCore held;
  ASSERT_TRUE(held.held());
  ASSERT_EQ(threads.threads(), 3u);
  std::vector<std::thread::id> first_job;
  for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                           std::chrono::milliseconds(30)}) {
    std::this_thread::sleep_for(pause);
    JobRecord job(6);
    threads.run(6, [&](std::size_t k) { job(k); });
    EXPECT_EQ(job.times, std::vector<int>(6, 1));
    EXPECT_EQ(job.by_part[0], caller);
    const std::set<std::thread::id> started{job.by_part[1], job.by_part[2], job.by_part[3]};
    EXPECT_EQ(started.size(), 3u);
    EXPECT_EQ(started.count(caller), 0u);
    EXPECT_EQ(job.by_part[4], caller);
    EXPECT_EQ(job.by_part[5], caller);
    if (first_job.empty()) first_job = job.by_part;
    EXPECT_EQ(job.by_part, first_job);
  }
  // A job of fewer parts than threads leaves the others out.
  JobRecord small(2);
  threads.run(2, [&](std::size_t k) { small(k); });
  EXPECT_EQ(small.times, std::vector<int>(2, 1));
  EXPECT_EQ(small.by_part[1], first_job[1]);
}

// A run returns only once every part has returned, however long the parts take.
TEST(PartThreads, ARunReturnsAfterEveryPart) {
  PartThreads threads(4);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> finished{0};
    threads.run(5, [&](std::size_t k) {
      std::this_thread::sleep_for(std::chrono::microseconds(((k * 7 + round) % 5) * 150));
      finished.fetch_add(1);
    });
    ASSERT_EQ(finished.load(), 5) << round;
  }
}

// The cores each thread that took a part of a run may run on.
std::vector<cpu_set_t> cores_held(PartThreads& threads) {
  std::vector<cpu_set_t> held(threads.threads() + 1);
  threads.run(held.size(), [&](std::size_t k) {
    if (k != 0) pthread_getaffinity_np(pthread_self(), sizeof held[k], &held[k]);
  });
  held.erase(held.begin());
  return held;
}

// The one core in `held`, or -1 when it holds more or none.
int only_core(const cpu_set_t& held) {
  if (CPU_COUNT(&held) != 1) return -1;
  int core = 0;
  while (!CPU_ISSET(core, &held)) ++core;
  return core;
}

// Each thread is held to a core of its own, one the caller may run on, as far as there are cores
// besides the caller's.
TEST(PartThreads, EachThreadIsHeldToACoreOfItsOwn) {
  const cpu_set_t usable = usable_cores();
  const int cores = CPU_COUNT(&usable);
  if (cores < 3) GTEST_SKIP() << "fewer than 3 usable cores";
  const std::size_t count = std::min<std::size_t>(3, static_cast<std::size_t>(cores - 2));
  PartThreads threads(count);
  const HeldToLastCore caller;
  ASSERT_TRUE(caller.held());
  ASSERT_EQ(threads.threads(), count);
  std::set<int> taken;
  for (const cpu_set_t& held : cores_held(threads)) {
    const int core = only_core(held);
    ASSERT_GE(core, 0);
    EXPECT_TRUE(CPU_ISSET(core, &usable)) << core;
    EXPECT_NE(core, caller.core());
    taken.insert(core);
  }
  EXPECT_EQ(taken.size(), count);
}

// A set with a thread on every core, run from a thread held to one of them, gives no part to
// the thread on the caller's core: each part has a core to itself.
TEST(PartThreads, ARunLeavesOutTheThreadOnItsCallersCore) {
  const cpu_set_t usable = usable_cores();
  const int cores = CPU_COUNT(&usable);
  if (cores < 2) GTEST_SKIP() << "a single usable core (or none read)";
  PartThreads threads(static_cast<std::size_t>(cores));
  // The caller is held to the last usable core, which the set holds a thread to as well.
  const HeldToLastCore caller;
  ASSERT_TRUE(caller.held());
  EXPECT_EQ(threads.threads(), static_cast<std::size_t>(cores - 1));
  std::set<int> taken;
  for (const cpu_set_t& held : cores_held(threads)) {
    const int core = only_core(held);
    ASSERT_GE(core, 0);
    EXPECT_NE(core, caller.core());
    taken.insert(core);
  }
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(cores - 1));
}

// A run that finds the threads busy with another caller's job runs all its parts on its own
// thread, and both runs run each of their parts once.
TEST(PartThreads, ARunBesideAnotherRunsOnItsCaller) {
  PartThreads threads(3);
  std::atomic<bool> first_started{false};
  std::atomic<bool> second_done{false};
  JobRecord first(4);
  JobRecord second(4);
  std::thread other;
  threads.run(4, [&](std::size_t k) {
    first(k);
    if (k != 0) return;
    first_started = true;
    other = std::thread([&] {
      threads.run(4, [&](std::size_t j) { second(j); });
      second_done = true;
    });
    while (!second_done) std::this_thread::yield();
  });
  const std::thread::id second_caller = other.get_id();
  other.join();
  EXPECT_EQ(first.times, std::vector<int>(4, 1));
  EXPECT_EQ(second.times, std::vector<int>(4, 1));
  for (const std::thread::id id : second.by_part) EXPECT_EQ(id, second_caller);
  EXPECT_NE(first.by_part[1], first.by_part[0]);
}

// What a part leaves in its frames is gone from its thread's stack once the run has returned.
constexpr std::string_view kStackMarker = "ZQXSTACK-MARKER-";
constexpr std::size_t kMarkedBytes = 8192;

// Fills a frame with the marker and returns where it lay.
__attribute__((noinline)) std::uintptr_t leave_marker() {
  volatile char frame[kMarkedBytes];
  for (std::size_t i = 0; i < kMarkedBytes; ++i) frame[i] = kStackMarker[i % kStackMarker.size()];
  return reinterpret_cast<std::uintptr_t>(&frame[0]);
}

// The same a few KiB deeper, below any frame the thread waits in after its part.
__attribute__((noinline)) std::uintptr_t leave_marker_deep() {
  volatile char above[4096];
  above[0] = 1;
  const std::uintptr_t at = leave_marker();
  above[1] = above[0];
  return at;
}

TEST(PartThreads, APartLeavesNothingOnItsThreadsStack) {
  if (!testing::room_beside_held_caller(3)) GTEST_SKIP() << "fewer than 5 usable cores";
  PartThreads threads(3);
  // Every part but the first on a started thread: the caller's own stack is its own business.
  const HeldToLastCore held;
  ASSERT_TRUE(held.held());
  std::vector<std::uintptr_t> marked(4, 0);
  threads.run(4, [&](std::size_t k) {
    if (k != 0) marked[k] = leave_marker_deep();
  });
  for (std::size_t k = 1; k < 4; ++k) {
    ASSERT_NE(marked[k], 0u) << k;
    // The thread now waits in frames far above: the region is no longer in use.
    const std::string_view region(reinterpret_cast<const char*>(marked[k]), kMarkedBytes);
    EXPECT_EQ(region.find(kStackMarker), std::string_view::npos) << k;
  }
}

// Once ended, the set has no threads to give: every part of a later run runs on the caller.
TEST(PartThreads, AfterTheEndEveryPartRunsOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  PartThreads threads(3);
  JobRecord before(4);
  threads.run(4, [&](std::size_t k) { before(k); });
  EXPECT_NE(before.by_part[1], caller);
  threads.end();
  EXPECT_EQ(threads.threads(), 0u);
  JobRecord after(4);
  threads.run(4, [&](std::size_t k) { after(k); });
  EXPECT_EQ(after.times, std::vector<int>(4, 1));
  for (const std::thread::id id : after.by_part) EXPECT_EQ(id, caller);
}

}  // namespace
}  // namespace kelvora::vault
