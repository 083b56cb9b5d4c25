#include "core/buffered_random_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvora {
namespace {

// Counts its requests and hands out 0, 1, 2, ... (mod 256); fails once `fail_from` calls passed.
class CountingSource final : public RandomSource {
 public:
  Result<void> fill(std::span<std::uint8_t> out) override {
    if (calls++ >= fail_from) return AppError::message("no randomness");
    for (auto& b : out) b = static_cast<std::uint8_t>(next++);
    return success();
  }
  std::size_t calls = 0;
  std::size_t fail_from = 1'000'000;
  unsigned next = 0;
};

TEST(BufferedRandomSourceTest, HandsOutTheSourceStreamInOrderWithOneRequestPerBlock) {
  CountingSource source;
  std::vector<std::uint8_t> seen;
  {
    BufferedRandomSource buffered(source);
    for (int i = 0; i < 1000; ++i) {  // 16,000 bytes: four blocks of 4,096
      std::uint8_t id[16];
      ASSERT_TRUE(buffered.fill(id).ok());
      seen.insert(seen.end(), id, id + 16);
    }
  }
  EXPECT_EQ(source.calls, 4U);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i], static_cast<std::uint8_t>(i)) << i;
  }
}

TEST(BufferedRandomSourceTest, DrawsAcrossTheEndOfABlockKeepTheStreamInOrder) {
  // Draws that do not divide a block: some lie within it, some run over its end into the next.
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4095}}) {
    CountingSource source;
    std::vector<std::uint8_t> seen;
    BufferedRandomSource buffered(source);
    std::vector<std::uint8_t> draw(size);
    while (seen.size() < 3 * 4096 + 1) {
      ASSERT_TRUE(buffered.fill(draw).ok());
      seen.insert(seen.end(), draw.begin(), draw.end());
    }
    EXPECT_EQ(source.calls, (seen.size() + 4095) / 4096) << size;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i], static_cast<std::uint8_t>(i)) << size << " " << i;
    }
  }
}

TEST(BufferedRandomSourceTest, LargeRequestsGoStraightToTheSource) {
  CountingSource source;
  BufferedRandomSource buffered(source);
  std::vector<std::uint8_t> big(5000);
  ASSERT_TRUE(buffered.fill(big).ok());
  EXPECT_EQ(source.calls, 1U);
  EXPECT_EQ(big[4999], static_cast<std::uint8_t>(4999));
}

TEST(BufferedRandomSourceTest, AFailedRefillIsReturned) {
  CountingSource source;
  source.fail_from = 1;
  BufferedRandomSource buffered(source);
  std::uint8_t id[16];
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(buffered.fill(id).ok());  // the first block
  const auto failed = buffered.fill(id);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().payload(), "no randomness");
}

}  // namespace
}  // namespace kelvora
