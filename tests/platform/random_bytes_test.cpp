#include "platform/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/random_source.h"

namespace kelvora::platform {
namespace {

bool all_zero(const std::vector<std::uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(RandomBytes, FillsEveryByteOfLargeAndSmallRequests) {
  // More than one getrandom request's worth, so the loop over partial requests runs.
  std::vector<std::uint8_t> big(3 * 1024 * 1024 + 5, 0);
  ASSERT_EQ(fill_random_bytes(big), 0);
  // Every 4 KiB page got random bytes (a missed tail would stay zero).
  for (std::size_t at = 0; at < big.size(); at += 4096) {
    const std::size_t end = std::min(big.size(), at + 4096);
    EXPECT_FALSE(all_zero({big.begin() + static_cast<std::ptrdiff_t>(at),
                           big.begin() + static_cast<std::ptrdiff_t>(end)}))
        << "page at " << at;
  }
  std::vector<std::uint8_t> empty;
  EXPECT_EQ(fill_random_bytes(empty), 0);
}

TEST(RandomBytes, TwoDrawsDiffer) {
  std::vector<std::uint8_t> a(32), b(32);
  ASSERT_EQ(fill_random_bytes(a), 0);
  ASSERT_EQ(fill_random_bytes(b), 0);
  EXPECT_NE(a, b);
}

TEST(RandomBytes, DeviceFallbackFillsTheBuffer) {
  std::vector<std::uint8_t> a(4096, 0), b(4096, 0);
  ASSERT_EQ(fill_random_bytes_from_urandom(a), 0);
  ASSERT_EQ(fill_random_bytes_from_urandom(b), 0);
  EXPECT_FALSE(all_zero(a));
  EXPECT_NE(a, b);
}

TEST(OsRandomSource, FillsThroughTheSystemGenerator) {
  OsRandomSource source;
  std::array<std::uint8_t, 64> a{}, b{};
  ASSERT_TRUE(source.fill(a).ok());
  ASSERT_TRUE(source.fill(b).ok());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kelvora::platform
