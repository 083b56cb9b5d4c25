#include "vault/entries_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "caller_core.h"
#include "core/secret_arena.h"

namespace kelvora::vault {
namespace {

// Every secret block released while a Released is alive: how many, how many still held a
// non-zero byte, and on how many threads.
std::atomic<std::size_t> g_released{0};
std::atomic<std::size_t> g_dirty{0};
std::mutex g_threads_guard;
std::set<std::thread::id>* g_threads = nullptr;

void observe(const void* block, std::size_t capacity) noexcept {
  g_released.fetch_add(1);
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < capacity; ++i) {
    if (bytes[i] != 0) {
      g_dirty.fetch_add(1);
      break;
    }
  }
  const std::lock_guard hold(g_threads_guard);
  if (g_threads != nullptr) g_threads->insert(std::this_thread::get_id());
}

struct Released {
  std::set<std::thread::id> threads;
  Released() {
    g_released = 0;
    g_dirty = 0;
    g_threads = &threads;
    set_secret_release_observer(&observe);
  }
  ~Released() {
    set_secret_release_observer(nullptr);
    const std::lock_guard hold(g_threads_guard);
    g_threads = nullptr;
  }
};

// Entries with three texts each.
std::vector<Entry> entries_with_texts(std::size_t count) {
  std::vector<Entry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    entries[i].title = SecretText("Įrašas " + std::to_string(i));
    entries[i].password = SecretText("slaptas-" + std::to_string(i));
    entries[i].notes = SecretText(std::string(100, 'n'));
  }
  return entries;
}

// Every text of every entry is zeroed and given back, whether the list is released on the
// caller alone or in parts on threads; a large list in parts runs on several threads.
TEST(EntriesRelease, EveryTextIsZeroedAndGivenBack) {
  if (!testing::room_beside_held_caller(3)) GTEST_SKIP() << "fewer than 5 usable cores";
  PartThreads threads(3);
  // So that all three take a part (none shares the caller's core).
  const testing::HeldToLastCore held;
  ASSERT_TRUE(held.held());
  struct Case {
    std::size_t entries;
    PartThreads* threads;
    bool in_parts;
  };
  for (const Case& c : {Case{5000, nullptr, false}, Case{5000, &threads, true},
                        Case{300, &threads, false}, Case{0, &threads, false}}) {
    std::vector<Entry> entries = entries_with_texts(c.entries);
    std::size_t released = 0;
    std::size_t dirty = 0;
    std::set<std::thread::id> on;
    {
      Released observed;
      release_entries(entries, c.threads);
      released = g_released.load();
      dirty = g_dirty.load();
      on = observed.threads;
    }
    EXPECT_TRUE(entries.empty()) << c.entries;
    EXPECT_EQ(entries.capacity(), 0u) << c.entries;
    EXPECT_EQ(released, 3 * c.entries) << c.entries;
    EXPECT_EQ(dirty, 0u) << c.entries;
    if (c.in_parts) {
      EXPECT_EQ(on.size(), 4u) << c.entries;
    } else if (c.entries != 0) {
      EXPECT_EQ(on, std::set<std::thread::id>{std::this_thread::get_id()}) << c.entries;
    }
  }
}

}  // namespace
}  // namespace kelvora::vault
