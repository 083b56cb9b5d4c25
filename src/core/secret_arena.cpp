#include "core/secret_arena.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/sanitizer_build.h"

#if defined(KELVORA_ASAN)
#include <sanitizer/asan_interface.h>
// Free blocks and uncarved chunk space are poisoned, so the sanitized build still reports a use
// of a released secret block (the sanitizer does not see inside these mappings otherwise).
#define KELVORA_POISON(p, n) __asan_poison_memory_region((p), (n))
#define KELVORA_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define KELVORA_POISON(p, n) ((void)(p), (void)(n))
#define KELVORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kelvora {
namespace {

constexpr std::size_t kSmallestBlock = 16;  // also the alignment of every block
constexpr std::size_t kClassCount =
    std::countr_zero(SECRET_ARENA_LARGEST_SMALL_BLOCK) - std::countr_zero(kSmallestBlock) + 1;

std::atomic<SecretReleaseObserver> g_observer{nullptr};

std::size_t class_of(std::size_t capacity) {
  const std::size_t rounded = std::bit_ceil(capacity < kSmallestBlock ? kSmallestBlock : capacity);
  return static_cast<std::size_t>(std::countr_zero(rounded) - std::countr_zero(kSmallestBlock));
}

std::size_t class_bytes(std::size_t size_class) {
  return kSmallestBlock << size_class;
}

std::size_t page_rounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// Locks pages where the limit allows, as they are first touched, so a mapping is not made
// resident all at once. Best effort: a refused lock leaves ordinary pages, which still work.
void lock_pages(void* pages, std::size_t bytes) {
  if (mlock2(pages, bytes, MLOCK_ONFAULT) != 0 && errno == ENOSYS) (void)mlock(pages, bytes);
}

// Through the system call itself: AddressSanitizer's interceptor makes munlock do nothing.
void unlock_pages(void* pages, std::size_t bytes) {
  (void)syscall(SYS_munlock, pages, bytes);
}

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A mapping of `bytes` that starts on a huge-page boundary: mapped larger, the ends cut off.
void* map_huge_aligned(std::size_t bytes) {
  const std::size_t spare = kHugePageBytes - page_rounded(1);
  void* mapped =
      mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return MAP_FAILED;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::size_t head = aligned - begin;
  if (head != 0) munmap(mapped, head);
  if (spare - head != 0) munmap(reinterpret_cast<void*>(aligned + bytes), spare - head);
  return reinterpret_cast<void*>(aligned);
}

// Maps fresh zeroed pages, locked and excluded from core dumps (both best effort). A mapping
// that can hold huge pages starts on their boundary and asks for them: the first touch of a
// fresh small page costs tens of microseconds on some machines, and locking, unlocking and
// walking a file-sized buffer goes page by page.
void* map_secret_pages(std::size_t bytes) {
  const bool huge = bytes >= kHugePageBytes;
  void* pages =
      huge ? map_huge_aligned(bytes)
           : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  if (huge) (void)madvise(pages, bytes, MADV_HUGEPAGE);
  lock_pages(pages, bytes);
  (void)madvise(pages, bytes, MADV_DONTDUMP);
  return pages;
}

// Gives up the target of a failed move. The move may already have unmapped it, and another
// thread may have mapped something there since: it is unmapped only where it can be taken back
// whole, and otherwise left as it is (holding nothing, never touched).
void drop_move_target(void* target, std::size_t bytes) noexcept {
  void* again =
      mmap(target, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (again != MAP_FAILED) munmap(again, bytes);
}

// Moves a mapping's pages into a new mapping of `needed` bytes (where huge pages fit, one starting
// on their boundary, so they move whole); MAP_FAILED, with the system's errno, leaves the old
// mapping where it was.
void* move_pages(void* pages, std::size_t bytes, std::size_t needed) noexcept {
  const bool huge = needed >= kHugePageBytes;
  void* target = huge ? map_huge_aligned(needed)
                      : mmap(nullptr, needed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (target == MAP_FAILED) return MAP_FAILED;
  void* moved = mremap(pages, bytes, needed, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    const int error = errno;
    drop_move_target(target, needed);
    errno = error;
  }
  return moved;
}

// Moves a mapping's pages into a larger one; MAP_FAILED leaves the old mapping where it was.
// Locked pages move locked: the added room is locked as it is first touched, as in a fresh
// mapping. Only when the system refuses because the larger mapping would pass the lock allowance
// are the pages unlocked for the move, and then locked again where the allowance holds them.
void* move_to_larger(void* pages, std::size_t bytes, std::size_t needed) noexcept {
  void* moved = move_pages(pages, bytes, needed);
  if (moved == MAP_FAILED) {
    if (errno != EAGAIN) return MAP_FAILED;
    unlock_pages(pages, bytes);
    moved = move_pages(pages, bytes, needed);
    if (moved == MAP_FAILED) {
      lock_pages(pages, bytes);
      return MAP_FAILED;
    }
    lock_pages(moved, needed);
  }
  if (needed >= kHugePageBytes) (void)madvise(moved, needed, MADV_HUGEPAGE);
  return moved;
}

void notify_released(const void* block, std::size_t capacity) noexcept {
  if (SecretReleaseObserver observer = g_observer.load(std::memory_order_acquire)) {
    observer(block, capacity);
  }
}

// Guards the small blocks' lists: a take or give back holds it for a few instructions, and
// strings come and go by the hundred thousand, so an uncontended round trip costs one atomic
// exchange and one store (a mutex costs two locked operations and two calls). A thread that
// finds it held waits, yielding, without taking the cache line until it is free again.
class ListLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// A free block holds only its links; the rest is zero. `next` chains the blocks of one list;
// `next_batch` is set only in the first block of a batch on the shared lists, and chains the
// batches. Every class's blocks are at least 16 bytes, so both links fit in each.
struct FreeBlock {
  FreeBlock* next;
  FreeBlock* next_batch;
};
static_assert(sizeof(FreeBlock) <= kSmallestBlock);

// How many blocks of a class a thread takes from, or hands back to, the shared lists at once:
// at most kBatchBlocks, and no more than kBatchBytes of them (one block of the largest classes).
// Texts come and go by the hundred thousand and the record readers take them on several threads
// at once: one lock per block would have them mostly waiting for each other. A thread keeps at
// most two batches of a class, so what it holds back from the others stays small.
constexpr std::size_t kBatchBlocks = 32;
constexpr std::size_t kBatchBytes = 16 * 1024;

std::size_t batch_blocks(std::size_t size_class) {
  return std::clamp<std::size_t>(kBatchBytes / class_bytes(size_class), 1, kBatchBlocks);
}

// A free block's links are read and written with only the links unpoisoned for the moment.
FreeBlock* link_of(FreeBlock* block) noexcept {
  KELVORA_UNPOISON(block, sizeof(FreeBlock));
  FreeBlock* const next = block->next;
  KELVORA_POISON(block, sizeof(FreeBlock));
  return next;
}

void set_link(FreeBlock* block, FreeBlock* next) noexcept {
  KELVORA_UNPOISON(block, sizeof(FreeBlock));
  block->next = next;
  KELVORA_POISON(block, sizeof(FreeBlock));
}

// The last of the first `most` blocks of a chain (its end when it is shorter), and how many
// blocks that is.
struct ChainStretch {
  FreeBlock* last;
  std::size_t count;
};
ChainStretch chain_stretch(FreeBlock* first, std::size_t most) noexcept {
  ChainStretch stretch{first, 1};
  for (FreeBlock* next = link_of(first); next != nullptr && stretch.count < most;
       next = link_of(next)) {
    stretch.last = next;
    ++stretch.count;
  }
  return stretch;
}

// What a thread takes from the shared lists: a chain of free blocks, or fresh room in a chunk.
struct Refill {
  FreeBlock* blocks = nullptr;
  std::size_t count = 0;
  unsigned char* run = nullptr;
  std::size_t run_bytes = 0;
};

// The blocks no thread holds. Released blocks come back in batches of batch_blocks (and, from a
// thread that ends, as loose blocks), so that a take or a give back holds the lock for a few
// instructions whatever the batch's size.
class SmallBlocks {
 public:
  Refill take(std::size_t size_class) {
    std::lock_guard<ListLock> hold(lock_);
    if (FreeBlock* batch = batches_[size_class]) {
      KELVORA_UNPOISON(batch, sizeof(FreeBlock));
      batches_[size_class] = batch->next_batch;
      batch->next_batch = nullptr;
      KELVORA_POISON(batch, sizeof(FreeBlock));
      return {batch, batch_blocks(size_class), nullptr, 0};
    }
    if (FreeBlock* loose = loose_[size_class]) {
      // Only after a thread ended with blocks in hand: up to a batch of them.
      const ChainStretch taken = chain_stretch(loose, batch_blocks(size_class));
      loose_[size_class] = link_of(taken.last);
      set_link(taken.last, nullptr);
      return {loose, taken.count, nullptr, 0};
    }
    const std::size_t bytes = class_bytes(size_class);
    if (chunk_left_ < bytes) {
      // The rest of the old chunk stays unused: at most a block's size short of a chunk.
      chunk_next_ = static_cast<unsigned char*>(map_secret_pages(SECRET_ARENA_CHUNK_BYTES));
      chunk_left_ = SECRET_ARENA_CHUNK_BYTES;
      KELVORA_POISON(chunk_next_, chunk_left_);
    }
    const std::size_t run = std::min(batch_blocks(size_class), chunk_left_ / bytes) * bytes;
    unsigned char* const begin = chunk_next_;
    chunk_next_ += run;
    chunk_left_ -= run;
    return {nullptr, 0, begin, run};
  }

  // A chain of exactly batch_blocks(size_class) blocks, linked through `next`.
  void give_batch(FreeBlock* first, std::size_t size_class) noexcept {
    std::lock_guard<ListLock> hold(lock_);
    KELVORA_UNPOISON(first, sizeof(FreeBlock));
    first->next_batch = batches_[size_class];
    KELVORA_POISON(first, sizeof(FreeBlock));
    batches_[size_class] = first;
  }

  // A chain of any length from `first` to `last`.
  void give_loose(FreeBlock* first, FreeBlock* last, std::size_t size_class) noexcept {
    std::lock_guard<ListLock> hold(lock_);
    set_link(last, loose_[size_class]);
    loose_[size_class] = first;
  }

 private:
  ListLock lock_;
  std::array<FreeBlock*, kClassCount> batches_{};
  std::array<FreeBlock*, kClassCount> loose_{};
  unsigned char* chunk_next_ = nullptr;
  std::size_t chunk_left_ = 0;
};

// Never destroyed, so blocks released by other static objects at exit still find them.
SmallBlocks& small_blocks() {
  static SmallBlocks* const blocks = new SmallBlocks();
  return *blocks;
}

// The blocks one thread holds: the ones it released last come out first (still in its caches),
// and each class keeps at most two batches, handing the older one back when it would hold more.
// Plain data, so that it stays usable in the thread's last destructors after its blocks went
// back; `closed` sends those straight to the shared lists.
struct ThreadBlocks {
  struct Class {
    FreeBlock* head = nullptr;
    std::size_t count = 0;
    unsigned char* run = nullptr;  // fresh room not yet handed out
    std::size_t run_left = 0;
  };
  std::array<Class, kClassCount> classes{};
  bool registered = false;
  bool closed = false;

  void* take(std::size_t size_class) {
    Class& held = classes[size_class];
    if (held.head == nullptr && held.run_left == 0) refill(size_class);
    void* block = pop(held, size_class);
    // Once the thread's blocks went back it keeps none: the rest of the refill goes back too.
    if (closed) hand_back_all();
    return block;
  }

  void give_back(void* released, std::size_t size_class) noexcept {
    auto* block = static_cast<FreeBlock*>(released);
    if (closed) {
      block->next = nullptr;
      KELVORA_POISON(block, class_bytes(size_class));
      small_blocks().give_loose(block, block, size_class);
      return;
    }
    Class& held = classes[size_class];
    block->next = held.head;
    KELVORA_POISON(block, class_bytes(size_class));
    held.head = block;
    const std::size_t batch = batch_blocks(size_class);
    if (++held.count < 2 * batch) return;
    // The older batch goes: the blocks after the first batch.
    FreeBlock* const last_kept = chain_stretch(held.head, batch).last;
    FreeBlock* const older = link_of(last_kept);
    set_link(last_kept, nullptr);
    held.count = batch;
    small_blocks().give_batch(older, size_class);
  }

  // Everything held goes back to the shared lists, the fresh room linked up as free blocks.
  void hand_back_all() noexcept {
    for (std::size_t size_class = 0; size_class < kClassCount; ++size_class) {
      Class& held = classes[size_class];
      const std::size_t bytes = class_bytes(size_class);
      for (; held.run_left != 0; held.run += bytes, held.run_left -= bytes) {
        auto* block = reinterpret_cast<FreeBlock*>(held.run);
        set_link(block, held.head);
        held.head = block;
      }
      if (held.head == nullptr) continue;
      small_blocks().give_loose(held.head, chain_stretch(held.head, SIZE_MAX).last, size_class);
      held = Class{};
    }
  }

 private:
  static void* pop(Class& held, std::size_t size_class) {
    if (FreeBlock* block = held.head) {
      KELVORA_UNPOISON(block, sizeof(FreeBlock));
      FreeBlock* const next = block->next;
      block->next = nullptr;
      held.head = next;
      --held.count;
      // The next take of this class reads that block's link: a released block is usually out
      // of the caches, and each take would otherwise wait for the one before it.
      if (next != nullptr) __builtin_prefetch(next, 1);
      return block;
    }
    void* block = held.run;
    const std::size_t bytes = class_bytes(size_class);
    held.run += bytes;
    held.run_left -= bytes;
    return block;
  }

  void refill(std::size_t size_class) {
    ensure_registered();
    const Refill refill = small_blocks().take(size_class);
    Class& held = classes[size_class];
    held.head = refill.blocks;
    held.count = refill.count;
    held.run = refill.run;
    held.run_left = refill.run_bytes;
  }

  void ensure_registered() noexcept;
};

thread_local ThreadBlocks t_blocks;

// Its destructor, registered at a thread's first take, hands the thread's blocks back when the
// thread ends.
struct ThreadBlocksOwner {
  ~ThreadBlocksOwner() {
    t_blocks.hand_back_all();
    t_blocks.closed = true;
  }
};

void ThreadBlocks::ensure_registered() noexcept {
  if (registered) return;
  registered = true;
  thread_local ThreadBlocksOwner owner;
  (void)owner;
}

// Large blocks have a mapping each. A released one is kept mapped, all zero, for the next
// block that fits it: a file-sized buffer (a save's plaintext, an unlock's image) is needed
// again at every save, and the first touch of fresh pages costs far more than the work done in
// them. Only the few largest are kept (the buffers one save or unlock holds at once), so the
// process keeps about its peak of large blocks, never an unbounded amount. A kept mapping holds
// nothing, so it is unlocked and does not use up the lock allowance; it is locked again when it
// is handed out.
class LargeBlocks {
 public:
  void* take(std::size_t capacity) {
    const std::size_t needed = page_rounded(capacity);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // The smallest kept mapping that holds the block without wasting more than its size.
      std::size_t best = kept_count_;
      for (std::size_t i = 0; i < kept_count_; ++i) {
        const std::size_t bytes = kept_[i].bytes;
        if (bytes >= needed && bytes / 2 <= needed &&
            (best == kept_count_ || bytes < kept_[best].bytes)) {
          best = i;
        }
      }
      if (best != kept_count_) {
        const Mapping mapping = kept_[best];
        kept_[best] = kept_[--kept_count_];
        in_use_.emplace(mapping.pages, mapping.bytes);
        lock_pages(mapping.pages, mapping.bytes);
        return mapping.pages;
      }
    }
    void* pages = map_secret_pages(needed);
    KELVORA_POISON(pages, needed);
    try {
      std::lock_guard<std::mutex> hold(mutex_);
      in_use_.emplace(pages, needed);
    } catch (...) {
      KELVORA_UNPOISON(pages, needed);
      munmap(pages, needed);
      throw;
    }
    return pages;
  }

  // The block's mapping made large enough for `capacity`, in place or moved; nullptr when the
  // system refuses. Moving takes the page tables along, so no page is copied: the old range is
  // unmapped, the added room is fresh zero pages, and the mapping keeps its lock and dump flags.
  void* grow(void* block, std::size_t capacity) noexcept {
    const std::size_t needed = page_rounded(capacity);
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = in_use_.find(block);
    if (found == in_use_.end()) return nullptr;
    const std::size_t bytes = found->second;
    if (needed <= bytes) return block;
    void* grown = move_to_larger(block, bytes, needed);
    if (grown == MAP_FAILED) return nullptr;
    KELVORA_UNPOISON(block, bytes);
    KELVORA_POISON(grown, needed);
    // Changing the key in place allocates nothing, and the count stays, so nothing rehashes.
    auto node = in_use_.extract(found);
    node.key() = grown;
    node.mapped() = needed;
    in_use_.insert(std::move(node));
    return grown;
  }

  // The caller zeroed the block's capacity; the rest of its mapping was zero when handed out.
  void give_back(void* block) noexcept {
    Mapping dropped{};
    {
      std::lock_guard<std::mutex> hold(mutex_);
      const auto found = in_use_.find(block);
      if (found == in_use_.end()) return;
      Mapping released{found->first, found->second};
      in_use_.erase(found);
      unlock_pages(released.pages, released.bytes);
      KELVORA_POISON(released.pages, released.bytes);
      if (kept_count_ < kept_.size()) {
        kept_[kept_count_++] = released;
      } else {
        // Full: the smallest of the kept mappings and this one goes.
        std::size_t smallest = 0;
        for (std::size_t i = 1; i < kept_count_; ++i) {
          if (kept_[i].bytes < kept_[smallest].bytes) smallest = i;
        }
        dropped = released;
        if (kept_[smallest].bytes < released.bytes) std::swap(dropped, kept_[smallest]);
      }
    }
    if (dropped.pages != nullptr) {
      KELVORA_UNPOISON(dropped.pages, dropped.bytes);
      munmap(dropped.pages, dropped.bytes);
    }
  }

  std::size_t kept_bytes() noexcept {
    std::lock_guard<std::mutex> hold(mutex_);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < kept_count_; ++i) bytes += kept_[i].bytes;
    return bytes;
  }

  void release_kept() noexcept {
    std::array<Mapping, SECRET_ARENA_KEPT_LARGE_BLOCKS> dropped{};
    std::size_t count = 0;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      dropped = kept_;
      count = std::exchange(kept_count_, 0);
    }
    for (std::size_t i = 0; i < count; ++i) {
      KELVORA_UNPOISON(dropped[i].pages, dropped[i].bytes);
      munmap(dropped[i].pages, dropped[i].bytes);
    }
  }

 private:
  struct Mapping {
    void* pages = nullptr;
    std::size_t bytes = 0;
  };

  std::mutex mutex_;
  std::unordered_map<void*, std::size_t> in_use_;  // block -> its mapping's length
  std::array<Mapping, SECRET_ARENA_KEPT_LARGE_BLOCKS> kept_{};
  std::size_t kept_count_ = 0;
};

LargeBlocks& large_blocks() {
  static LargeBlocks* const blocks = new LargeBlocks();
  return *blocks;
}

}  // namespace

void* secret_arena_allocate(std::size_t capacity) {
  if (capacity == 0) return nullptr;
  if (capacity > SECRET_ARENA_LARGEST_SMALL_BLOCK) {
    if (capacity > PTRDIFF_MAX) throw std::bad_alloc();
    void* block = large_blocks().take(capacity);
    // Only the caller's capacity is usable, so a write past it is reported too.
    KELVORA_UNPOISON(block, capacity);
    return block;
  }
  const std::size_t size_class = class_of(capacity);
  void* block = t_blocks.take(size_class);
  // Only the caller's capacity is usable, so a write past it is reported too.
  KELVORA_POISON(block, class_bytes(size_class));
  KELVORA_UNPOISON(block, capacity);
  return block;
}

void secret_arena_release(void* block, std::size_t capacity) noexcept {
  if (block == nullptr) return;
  notify_released(block, capacity);
  if (capacity > SECRET_ARENA_LARGEST_SMALL_BLOCK) {
    large_blocks().give_back(block);
    return;
  }
  // The caller zeroed its capacity; the room beyond it was never handed out and is still zero.
  // The free-list link may lie beyond a capacity under 8 bytes.
  const std::size_t size_class = class_of(capacity);
  KELVORA_UNPOISON(block, class_bytes(size_class));
  t_blocks.give_back(block, size_class);
}

void* secret_arena_grow(void* block, std::size_t capacity, std::size_t new_capacity) noexcept {
  if (block == nullptr || capacity <= SECRET_ARENA_LARGEST_SMALL_BLOCK) return nullptr;
  if (new_capacity > PTRDIFF_MAX) return nullptr;
  void* grown = large_blocks().grow(block, new_capacity);
  if (grown != nullptr) KELVORA_UNPOISON(grown, new_capacity);
  return grown;
}

std::size_t secret_arena_kept_bytes() noexcept {
  return large_blocks().kept_bytes();
}

void secret_arena_release_kept() noexcept {
  large_blocks().release_kept();
}

void set_secret_release_observer(SecretReleaseObserver observer) noexcept {
  g_observer.store(observer, std::memory_order_release);
}

}  // namespace kelvora
