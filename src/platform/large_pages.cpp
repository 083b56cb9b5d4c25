#include "platform/large_pages.h"

#include "platform/whole_page_advice.h"

namespace kelvora::platform {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  // Smaller regions cannot hold a huge page.
  constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
  if (bytes < kHugePageBytes) return;
  advise_whole_pages(data, bytes, MADV_HUGEPAGE);
}

}  // namespace kelvora::platform
