#include "freed_memory_probe.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/secret_arena.h"

namespace {

std::atomic<const char*> g_marker{nullptr};
std::atomic<std::size_t> g_marker_size{0};
std::atomic<std::size_t> g_hits{0};

void inspect_bytes(const void* block, std::size_t size) noexcept {
  const char* marker = g_marker.load(std::memory_order_acquire);
  if (marker == nullptr || block == nullptr) return;
  const std::size_t marker_size = g_marker_size.load();
  if (memmem(block, size, marker, marker_size) != nullptr) g_hits.fetch_add(1);
}

void inspect(void* block) noexcept {
  if (block != nullptr) inspect_bytes(block, malloc_usable_size(block));
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  void* p = nullptr;
  if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(align)),
                     size == 0 ? 1 : size) != 0) {
    throw std::bad_alloc();
  }
  return p;
}

void release(void* p) noexcept {
  inspect(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace kelvora::testing {

namespace {
// The probe's own copy of the marker lives in malloc'd memory released with free(), so it is
// never inspected itself.
char* g_marker_copy = nullptr;
}  // namespace

FreedMemoryProbe::FreedMemoryProbe(std::string_view marker) {
  g_marker_copy = static_cast<char*>(std::malloc(marker.size()));
  std::memcpy(g_marker_copy, marker.data(), marker.size());
  g_hits.store(0);
  g_marker_size.store(marker.size());
  g_marker.store(g_marker_copy, std::memory_order_release);
  // Secret buffers give their memory back to the secret arena, not to the heap.
  set_secret_release_observer(&inspect_bytes);
}

FreedMemoryProbe::~FreedMemoryProbe() {
  set_secret_release_observer(nullptr);
  g_marker.store(nullptr);
  std::free(g_marker_copy);
  g_marker_copy = nullptr;
}

std::size_t FreedMemoryProbe::hits() const { return g_hits.load(); }

}  // namespace kelvora::testing
