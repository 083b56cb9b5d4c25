#include "core/secret_arena.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/secure_memory.h"

namespace kelvora {
namespace {

// What /proc/self/smaps says about the mapping holding an address.
struct MappingFacts {
  bool found = false;
  bool dont_dump = false;     // VmFlags "dd"
  bool huge_advised = false;  // VmFlags "hg"
  std::size_t locked_kib = 0;
};

MappingFacts mapping_facts(const void* address) {
  const auto target = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  MappingFacts facts;
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (line.find("VmFlags:") == 0) {
      if (inside) {
        std::istringstream flags(line.substr(8));
        std::string flag;
        while (flags >> flag) {
          facts.dont_dump |= flag == "dd";
          facts.huge_advised |= flag == "hg";
        }
        return facts;
      }
    } else if (line.find("Locked:") == 0) {
      if (inside) facts.locked_kib = std::stoul(line.substr(7));
    } else if (fields >> std::hex >> begin >> dash >> end && dash == '-' &&
               line.find(':') > line.find(' ')) {
      inside = begin <= target && target < end;
      facts.found |= inside;
    }
  }
  return facts;
}

constexpr std::size_t kLarge = SECRET_ARENA_LARGEST_SMALL_BLOCK + 1;

// The capability that lets a process lock memory beyond RLIMIT_MEMLOCK (root has it).
bool can_lock_beyond_the_limit() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & (1u << CAP_IPC_LOCK)) != 0;
}

bool drop_lock_capability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_IPC_LOCK);
  data[0].permitted &= ~(1u << CAP_IPC_LOCK);
  return syscall(SYS_capset, &header, data) == 0 && !can_lock_beyond_the_limit();
}

// Waits for a child that checks in a process of its own; `codes` says what each exit code means.
void expect_clean_exit(pid_t child, const char* codes) {
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << codes;
}

TEST(SecretArenaTest, SmallAndLargeBlocksAreLockedAndLeftOutOfCoreDumps) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  // Both blocks may need a fresh mapping: a chunk and a page-rounded large block.
  const bool lock_allowed = can_lock_beyond_the_limit() || limit.rlim_cur == RLIM_INFINITY ||
                            limit.rlim_cur >= 2 * SECRET_ARENA_CHUNK_BYTES + 2 * kLarge;
  for (const std::size_t capacity : {std::size_t{24}, kLarge}) {
    void* block = secret_allocate(capacity);
    std::memset(block, 0x5a, capacity);
    const MappingFacts facts = mapping_facts(block);
    EXPECT_TRUE(facts.found) << capacity;
    EXPECT_TRUE(facts.dont_dump) << capacity;
    if (lock_allowed) {
      EXPECT_GT(facts.locked_kib, 0u) << capacity;
    }
    secret_release(block, capacity);
  }
  if (!lock_allowed) GTEST_SKIP() << "RLIMIT_MEMLOCK too small to check the lock";
}

TEST(SecretArenaTest, WithoutLockAllowanceBlocksStillWorkUnlocked) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0 || !drop_lock_capability()) _exit(10);
    // More small blocks than one chunk holds, so fresh chunks are mapped under the zero limit.
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 2 * SECRET_ARENA_CHUNK_BYTES / 4096; ++i) {
      blocks.push_back(secret_allocate(4096));
      std::memset(blocks.back(), static_cast<int>(i), 4096);
    }
    void* large = secret_allocate(kLarge);
    std::memset(large, 0x33, kLarge);
    const MappingFacts small_facts = mapping_facts(blocks.back());
    const MappingFacts large_facts = mapping_facts(large);
    if (!small_facts.dont_dump || !large_facts.dont_dump) _exit(11);
    if (small_facts.locked_kib != 0 || large_facts.locked_kib != 0) _exit(12);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (static_cast<unsigned char*>(blocks[i])[4095] != static_cast<unsigned char>(i)) _exit(13);
      secret_release(blocks[i], 4096);
    }
    secret_release(large, kLarge);
    _exit(0);
  }
  expect_clean_exit(child, "10 setrlimit or capability, 11 dump flag, 12 locked, 13 content");
}

std::vector<unsigned char> released_copy;

void copy_released(const void* block, std::size_t capacity) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(block);
  released_copy.assign(bytes, bytes + capacity);
}

TEST(SecretArenaTest, AReleasedBlockIsZeroedAndReusedForItsSize) {
  set_secret_release_observer(&copy_released);
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{20}, std::size_t{4000}}) {
    auto* block = static_cast<unsigned char*>(secret_allocate(capacity));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0xA7, capacity);
    secret_release(block, capacity);
    EXPECT_EQ(released_copy, std::vector<unsigned char>(capacity, 0)) << capacity;
    // The next block of the same size class is the one just released, still zero.
    auto* again = static_cast<unsigned char*>(secret_allocate(capacity));
    EXPECT_EQ(again, block) << capacity;
    EXPECT_EQ(std::vector<unsigned char>(again, again + capacity),
              std::vector<unsigned char>(capacity, 0));
    secret_release(again, capacity);
  }
  set_secret_release_observer(nullptr);
}

bool lock_allowed_for(std::size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  return can_lock_beyond_the_limit() || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= bytes;
}

TEST(SecretArenaTest, AFileSizedBlockStartsOnAHugePageBoundaryAndAsksForHugePages) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Not a whole number of huge pages.
  constexpr std::size_t kSize = 5 * kHugePage + 12345;
  auto* block = static_cast<unsigned char*>(secret_allocate(kSize));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
  // Every byte is the block's own: the cut-off ends of the mapping are gone, its end is not.
  std::memset(block, 0x6b, kSize);
  EXPECT_EQ(block[0], 0x6b);
  EXPECT_EQ(block[kSize - 1], 0x6b);
  const MappingFacts facts = mapping_facts(block);
  EXPECT_TRUE(facts.found);
  EXPECT_TRUE(facts.dont_dump);
  if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good()) {
    EXPECT_TRUE(facts.huge_advised);
  }
  if (lock_allowed_for(2 * kSize)) {
    EXPECT_GT(facts.locked_kib, 0u);
  }
  set_secret_release_observer(&copy_released);
  secret_release(block, kSize);
  set_secret_release_observer(nullptr);
  // Given back to the system: nothing of it stays mapped (looked at before anything else is
  // allocated, which could be mapped where it was).
  const bool start_mapped = mapping_facts(block).found;
  const bool end_mapped = mapping_facts(block + kSize - 1).found;
  EXPECT_FALSE(start_mapped);
  EXPECT_FALSE(end_mapped);
  EXPECT_EQ(released_copy, std::vector<unsigned char>(kSize, 0));
}

TEST(SecretArenaTest, ThreadsAllocatingAtOnceNeverShareABlock) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      std::vector<unsigned char*> held;
      for (int round = 0; round < 2000; ++round) {
        const std::size_t capacity = 16 + static_cast<std::size_t>((round * 7) % 300);
        auto* block = static_cast<unsigned char*>(secret_allocate(capacity));
        std::memset(block, t + 1, capacity);
        held.push_back(block);
        if (held.size() == 50) {
          for (std::size_t i = 0; i < held.size(); ++i) {
            const std::size_t size = 16 + ((round - 49 + static_cast<int>(i)) * 7) % 300;
            for (std::size_t b = 0; b < size; ++b) failures[t] += held[i][b] != t + 1;
            secret_release(held[i], size);
          }
          held.clear();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

#if defined(__SANITIZE_ADDRESS__)
// Arena memory is not the sanitizer's heap: released blocks are poisoned by hand.
TEST(SecretArenaDeathTest, TheSanitizerReportsAReadOfAReleasedBlock) {
  auto* block = static_cast<volatile unsigned char*>(secret_allocate(32));
  secret_release(const_cast<unsigned char*>(block), 32);
  EXPECT_DEATH((void)block[3], "use-after-poison");
}

#endif

}  // namespace
}  // namespace kelvora
