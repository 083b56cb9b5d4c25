#include "core/secret_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>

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
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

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

// The mapping of a large block: whole pages, and from a huge page's size on whole huge pages, so
// that its tail too takes one fault instead of hundreds. Untouched room costs nothing: pages are
// locked and made resident only as they are first touched.
std::size_t large_mapping_bytes(std::size_t capacity) {
  const std::size_t bytes = page_rounded(capacity);
  if (bytes < kHugePageBytes) return bytes;
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// A mapping of `bytes` that starts on a huge-page boundary, so that huge pages can back it: mapped
// larger, the ends cut off.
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

// Maps `bytes` (whole pages) of fresh zeroed memory, locked where the process's limit allows and
// excluded from core dumps; both are best effort, a refused lock leaves ordinary pages, which
// still work. Pages are locked as they are first touched, so a mapping is not made resident all
// at once. A mapping that can hold huge pages asks for them: a file-sized buffer is filled once
// and thrown away, and each first touch of a small page costs far more than the work done in it.
void* map_secret_pages(std::size_t bytes) {
  const bool huge = bytes >= kHugePageBytes;
  void* pages =
      huge ? map_huge_aligned(bytes)
           : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  if (huge) (void)madvise(pages, bytes, MADV_HUGEPAGE);
  if (mlock2(pages, bytes, MLOCK_ONFAULT) != 0 && errno == ENOSYS) (void)mlock(pages, bytes);
  (void)madvise(pages, bytes, MADV_DONTDUMP);
  return pages;
}

void notify_released(const void* block, std::size_t capacity) noexcept {
  if (SecretReleaseObserver observer = g_observer.load(std::memory_order_acquire)) {
    observer(block, capacity);
  }
}

// A free block holds only the link to the next free block of its class; the rest is zero.
struct FreeBlock {
  FreeBlock* next;
};
static_assert(sizeof(FreeBlock) <= kSmallestBlock);

// The small blocks: one free list per size class, carved from chunks, all under one mutex.
class SmallBlocks {
 public:
  void* take(std::size_t size_class) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (FreeBlock* block = free_[size_class]) {
      KELVORA_UNPOISON(block, sizeof(FreeBlock));
      free_[size_class] = block->next;
      block->next = nullptr;
      return block;
    }
    return carve(class_bytes(size_class));
  }

  void give_back(void* block, std::size_t size_class) noexcept {
    auto* free_block = static_cast<FreeBlock*>(block);
    std::lock_guard<std::mutex> hold(mutex_);
    free_block->next = free_[size_class];
    free_[size_class] = free_block;
    KELVORA_POISON(block, class_bytes(size_class));
  }

 private:
  void* carve(std::size_t bytes) {
    if (chunk_left_ < bytes) {
      // The rest of the old chunk stays unused: at most a block's size short of a chunk.
      chunk_next_ = static_cast<unsigned char*>(map_secret_pages(SECRET_ARENA_CHUNK_BYTES));
      chunk_left_ = SECRET_ARENA_CHUNK_BYTES;
      KELVORA_POISON(chunk_next_, chunk_left_);
    }
    void* block = chunk_next_;
    chunk_next_ += bytes;
    chunk_left_ -= bytes;
    return block;
  }

  std::mutex mutex_;
  std::array<FreeBlock*, kClassCount> free_{};
  unsigned char* chunk_next_ = nullptr;
  std::size_t chunk_left_ = 0;
};

// Never destroyed, so blocks released by other static objects at exit still find it.
SmallBlocks& small_blocks() {
  static SmallBlocks* const blocks = new SmallBlocks();
  return *blocks;
}

}  // namespace

void* secret_arena_allocate(std::size_t capacity) {
  if (capacity == 0) return nullptr;
  if (capacity > SECRET_ARENA_LARGEST_SMALL_BLOCK) {
    if (capacity > PTRDIFF_MAX) throw std::bad_alloc();
    return map_secret_pages(large_mapping_bytes(capacity));
  }
  const std::size_t size_class = class_of(capacity);
  void* block = small_blocks().take(size_class);
  // Only the caller's capacity is usable, so a write past it is reported too.
  KELVORA_POISON(block, class_bytes(size_class));
  KELVORA_UNPOISON(block, capacity);
  return block;
}

void secret_arena_release(void* block, std::size_t capacity) noexcept {
  if (block == nullptr) return;
  notify_released(block, capacity);
  if (capacity > SECRET_ARENA_LARGEST_SMALL_BLOCK) {
    // Unmapping also unlocks; nothing of the block stays readable.
    munmap(block, large_mapping_bytes(capacity));
    return;
  }
  // The caller zeroed its capacity; the room beyond it was never handed out and is still zero.
  // The free-list link may lie beyond a capacity under 8 bytes.
  const std::size_t size_class = class_of(capacity);
  KELVORA_UNPOISON(block, class_bytes(size_class));
  small_blocks().give_back(block, size_class);
}

void set_secret_release_observer(SecretReleaseObserver observer) noexcept {
  g_observer.store(observer, std::memory_order_release);
}

}  // namespace kelvora
