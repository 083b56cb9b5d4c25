#include "core/secret_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/key32.h"
#include "core/secret_arena.h"
#include "freed_memory_probe.h"

namespace kelvora {
namespace {

constexpr std::string_view kMarker = "correct-horse-battery-staple-7f3a";

TEST(SecretBufferTest, ReleasedAndGrownBuffersHoldNoSecretByte) {
  testing::FreedMemoryProbe probe(kMarker);
  {
    SecretText text(kMarker);
    // Growth reallocates several times; every old block must be zeroed before it is freed.
    for (int i = 0; i < 200; ++i) text.append(kMarker);
    SecretText moved = std::move(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), nullptr);
    SecretText copy = moved.clone();
    EXPECT_EQ(copy, moved);
    moved.wipe();
    EXPECT_EQ(moved.capacity(), 0u);
  }
  EXPECT_EQ(probe.hits(), 0u);
}

std::size_t releases_seen = 0;
std::size_t unwiped_releases = 0;

void check_release(const void* block, std::size_t capacity) noexcept {
  ++releases_seen;
  const auto* bytes = static_cast<const unsigned char*>(block);
  unwiped_releases += std::any_of(bytes, bytes + capacity, [](unsigned char b) { return b != 0; });
}

TEST(SecretBufferTest, ALargeBufferThatGrowsLeavesEveryOldBlockWiped) {
  // Large from the start, then appended to far beyond its first capacity.
  std::string expected(3 * SECRET_ARENA_LARGEST_SMALL_BLOCK, '\0');
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>('a' + i % 23);
  SecretText text(expected);
  releases_seen = 0;
  unwiped_releases = 0;
  set_secret_release_observer(&check_release);
  for (int i = 0; i < 40; ++i) {
    text.append(expected);
    text.push_back('!');
  }
  text.reserve(text.capacity() + 1);
  set_secret_release_observer(nullptr);
  // Each growth copied the text into a larger block and gave the old one back zeroed whole.
  EXPECT_GT(releases_seen, 0u);
  EXPECT_EQ(unwiped_releases, 0u);
  std::string whole = expected;
  for (int i = 0; i < 40; ++i) whole += expected + "!";
  EXPECT_EQ(text.view(), whole);
}

TEST(SecretBufferTest, ProbeSeesAnUnwipedStdString) {
  // The probe must be able to fail: a plain heap string leaves its bytes behind.
  testing::FreedMemoryProbe probe(kMarker);
  { std::string leaked(kMarker); }
  EXPECT_EQ(probe.hits(), 1u);
}

TEST(SecretBufferTest, ResizeAndClearZeroDroppedBytes) {
  SecretBytes bytes;
  bytes.resize(8);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0);
  bytes.assign(
      std::basic_string_view<unsigned char>(reinterpret_cast<const unsigned char*>("abcdefgh"), 8));
  const unsigned char* storage = bytes.data();
  bytes.resize(3);
  EXPECT_EQ(storage[3], 0);
  EXPECT_EQ(storage[7], 0);
  bytes.clear();
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_EQ(storage[0], 0);
  EXPECT_GE(bytes.capacity(), 8u);
}

TEST(Key32Test, MovedFromKeyIsEmptyAndReleaseWipes) {
  testing::FreedMemoryProbe probe(std::string_view("\xAB\xAB\xAB\xAB\xAB\xAB\xAB\xAB", 8));
  {
    Key32 key;
    std::fill(key.data(), key.data() + Key32::kSize, 0xAB);
    Key32 other = std::move(key);
    EXPECT_FALSE(key.valid());
    Key32 same = other.clone();
    EXPECT_TRUE(same.equals(other));
    same.data()[31] = 0;
    EXPECT_FALSE(same.equals(other));
    EXPECT_FALSE(key.equals(other));
  }
  EXPECT_EQ(probe.hits(), 0u);
}

}  // namespace
}  // namespace kelvora
