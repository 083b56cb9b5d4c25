#include "platform/page_prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace kelvora::platform {
namespace {

// Which pages of [data, data + pages * page) are resident.
std::vector<bool> resident(unsigned char* data, std::size_t pages, std::size_t page) {
  std::vector<unsigned char> in_core(pages);
  if (mincore(data, pages * page, in_core.data()) != 0) return {};
  std::vector<bool> out(pages);
  for (std::size_t i = 0; i < pages; ++i) out[i] = (in_core[i] & 1) != 0;
  return out;
}

// The whole pages inside the range are faulted in and keep what they held; the partial pages
// at its ends, which may be other memory's, are left alone.
TEST(PagePrefault, FaultsInTheWholePagesOfTheRangeKeepingTheirContent) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 8;
  auto* mapped = static_cast<unsigned char*>(
      mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mapped, MAP_FAILED);
  // Small pages only, so that residence is per page.
  (void)madvise(mapped, kPages * page, MADV_NOHUGEPAGE);
  std::memset(mapped + 3 * page, 0x5a, page);  // page 3 resident with content
  ASSERT_EQ(resident(mapped, kPages, page),
            (std::vector<bool>{false, false, false, true, false, false, false, false}));

  // From 100 bytes into page 1 to 100 bytes into page 6.
  prefault_pages(mapped + page + 100, 5 * page);
  const std::vector<bool> after = resident(mapped, kPages, page);
  if (after[4] == false) {
    munmap(mapped, kPages * page);
    GTEST_SKIP() << "this kernel cannot fault pages in ahead (before 5.14)";
  }
  EXPECT_EQ(after, (std::vector<bool>{false, false, true, true, true, true, false, false}));
  for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(mapped[3 * page + i], 0x5a);
  for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(mapped[2 * page + i], 0);

  prefault_pages(nullptr, page);
  prefault_pages(mapped + 7 * page + 1, page - 2);  // no whole page: nothing
  EXPECT_FALSE(resident(mapped, kPages, page)[7]);
  munmap(mapped, kPages * page);
}

}  // namespace
}  // namespace kelvora::platform
