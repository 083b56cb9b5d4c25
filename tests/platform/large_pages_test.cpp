#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace kelvora::platform {
namespace {

// Whether the mapping holding `address` carries the huge-page advice ("hg" in its VmFlags).
bool advised_at(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2) {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

// The advice covers exactly the whole pages inside the region, and nothing under a huge page's
// size: the pages around it are left as they were.
TEST(LargePages, AdviceCoversOnlyTheWholePagesOfALargeRegion) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  auto* mapped = static_cast<unsigned char*>(
      mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mapped, MAP_FAILED);
  if (madvise(mapped, page, MADV_HUGEPAGE) != 0) {
    munmap(mapped, kBytes);
    GTEST_SKIP() << "no transparent huge pages on this kernel";
  }
  (void)madvise(mapped, page, MADV_NOHUGEPAGE);
  ASSERT_FALSE(advised_at(mapped + page));

  // Starts 100 bytes into a page and ends 100 bytes into one.
  advise_huge_pages(mapped + 100, 6 * page + (std::size_t{2} << 20));
  EXPECT_FALSE(advised_at(mapped)) << "the partial first page";
  EXPECT_TRUE(advised_at(mapped + page));
  EXPECT_TRUE(advised_at(mapped + 6 * page + (std::size_t{2} << 20) - 1));
  EXPECT_FALSE(advised_at(mapped + 6 * page + (std::size_t{2} << 20))) << "the partial last page";

  // Under a huge page's size: no advice.
  unsigned char* small = mapped + (std::size_t{6} << 20);
  advise_huge_pages(small, (std::size_t{2} << 20) - 1);
  EXPECT_FALSE(advised_at(small + page));
  munmap(mapped, kBytes);
}

}  // namespace
}  // namespace kelvora::platform
