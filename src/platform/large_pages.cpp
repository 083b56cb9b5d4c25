#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kelvora::platform {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  // Smaller regions cannot hold a huge page.
  constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
  if (data == nullptr || bytes < kHugePageBytes) return;
  // Only the whole pages inside: a page at either end may belong to memory of others.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes) / page * page;
  if (last <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kelvora::platform
