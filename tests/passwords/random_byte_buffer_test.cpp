#include "passwords/random_byte_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/secret_buffer.h"
#include "passwords/advanced_password_generator.h"
#include "scripted_random_source.h"

namespace kelvora::passwords {
namespace {

using testing::ScriptedRandomSource;

// Every bound 1..256 against every first byte: an accepted byte b gives b mod n and uses one
// byte; a rejected byte is skipped whole and the next byte alone decides.
TEST(RandomByteBufferTest, OneByteRuleMapsEveryByteForEveryBound) {
  for (std::size_t n = 1; n <= 256; ++n) {
    const std::size_t limit = 256 - (256 % n);
    std::vector<std::size_t> residues(n, 0);
    for (unsigned b = 0; b < 256; ++b) {
      const auto follow = static_cast<std::uint8_t>(n - 1);
      const std::uint8_t sentinel = follow == 0x5A ? 0x5B : 0x5A;
      ScriptedRandomSource source({static_cast<std::uint8_t>(b), follow, sentinel});
      RandomByteBuffer buffer(source);
      Result<std::size_t> index = buffer.random_byte_index_below(n);
      ASSERT_TRUE(index.ok());
      Result<std::uint8_t> next = buffer.next_random_byte();
      ASSERT_TRUE(next.ok());
      if (b < limit) {
        EXPECT_EQ(*index, b % n) << "n=" << n << " b=" << b;
        EXPECT_EQ(*next, follow) << "one byte used, n=" << n << " b=" << b;
        ++residues[*index];
      } else {
        EXPECT_EQ(*index, n - 1) << "rejected byte decided, n=" << n << " b=" << b;
        EXPECT_EQ(*next, sentinel) << "two bytes used, n=" << n << " b=" << b;
      }
    }
    for (std::size_t r = 0; r < n; ++r) EXPECT_EQ(residues[r], limit / n) << "n=" << n;
  }
}

TEST(RandomByteBufferTest, OneByteRuleRejectionZones) {
  struct Case {
    std::size_t n;
    unsigned first_rejected;  // 256: none
  };
  for (const Case c : {Case{8, 256}, Case{32, 256}, Case{256, 256}, Case{13, 247}, Case{24, 240},
                       Case{25, 250}, Case{70, 210}}) {
    for (unsigned b = 0; b < 256; ++b) {
      ScriptedRandomSource source({static_cast<std::uint8_t>(b), 0, 0x5A});
      RandomByteBuffer buffer(source);
      ASSERT_TRUE(buffer.random_byte_index_below(c.n).ok());
      const bool used_two = buffer.next_random_byte().value() == 0x5A;
      EXPECT_EQ(used_two, b >= c.first_rejected) << "n=" << c.n << " b=" << b;
    }
  }
}

TEST(RandomByteBufferTest, OneByteRuleRefusesZeroAndAbove256WithoutDrawing) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{257}, std::size_t{1000}}) {
    ScriptedRandomSource source;
    RandomByteBuffer buffer(source);
    Result<std::size_t> index = buffer.random_byte_index_below(n);
    ASSERT_FALSE(index.ok());
    EXPECT_EQ(error_text(index.error()), "Neteisingas slaptažodžių generatoriaus rinkinio dydis");
    EXPECT_EQ(source.requests(), 0u);
  }
}

TEST(RandomByteBufferTest, BoundOneUsesOneByteAndNReturnsTheByteAt256) {
  ScriptedRandomSource source({200, 201, 202});
  RandomByteBuffer buffer(source);
  EXPECT_EQ(buffer.random_byte_index_below(1).value(), 0u);
  EXPECT_EQ(buffer.random_byte_index_below(256).value(), 201u);
  EXPECT_EQ(buffer.next_random_byte().value(), 202);
}

std::vector<std::uint8_t> little_endian(std::uint64_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST(RandomByteBufferTest, FourByteRuleAtItsLimitForOneHundred) {
  constexpr std::uint64_t kLimit = 4294967200;  // 2^32 - 96
  {
    std::vector<std::uint8_t> script = little_endian(kLimit - 1);
    script.push_back(0x77);
    ScriptedRandomSource source(script);
    RandomByteBuffer buffer(source);
    EXPECT_EQ(buffer.random_index_below(100).value(), (kLimit - 1) % 100);
    EXPECT_EQ(buffer.next_random_byte().value(), 0x77) << "four bytes used";
  }
  {
    std::vector<std::uint8_t> script = little_endian(kLimit);
    for (std::uint8_t b : little_endian(7)) script.push_back(b);
    script.push_back(0x77);
    ScriptedRandomSource source(script);
    RandomByteBuffer buffer(source);
    EXPECT_EQ(buffer.random_index_below(100).value(), 7u);
    EXPECT_EQ(buffer.next_random_byte().value(), 0x77) << "eight bytes used";
  }
  {
    std::vector<std::uint8_t> script = little_endian(0xFFFFFFFF);
    for (std::uint8_t b : little_endian(1234)) script.push_back(b);
    ScriptedRandomSource source(script);
    RandomByteBuffer buffer(source);
    EXPECT_EQ(buffer.random_index_below(100).value(), 34u);
  }
}

TEST(RandomByteBufferTest, FourByteRuleForTheWordListNeverRejects) {
  ScriptedRandomSource source({0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x07, 0xAB, 0xCD, 0x99});
  RandomByteBuffer buffer(source);
  EXPECT_EQ(buffer.random_index_below(1024).value(), 0xFFu + 256u * 3u);
  EXPECT_EQ(buffer.random_index_below(1024).value(), 0x12u + 256u * (0x07u % 4u));
  EXPECT_EQ(buffer.next_random_byte().value(), 0x99);
}

TEST(RandomByteBufferTest, FourByteRuleBoundOneAndZero) {
  ScriptedRandomSource source({9, 9, 9, 9, 0x42});
  RandomByteBuffer buffer(source);
  EXPECT_EQ(buffer.random_index_below(1).value(), 0u);
  EXPECT_EQ(buffer.next_random_byte().value(), 0x42);

  ScriptedRandomSource untouched;
  RandomByteBuffer guarded(untouched);
  EXPECT_FALSE(guarded.random_index_below(0).ok());
  EXPECT_EQ(untouched.requests(), 0u);
}

TEST(RandomByteBufferTest, RefillsSixtyFourBytesPerRequest) {
  ScriptedRandomSource source;
  RandomByteBuffer buffer(source);
  EXPECT_EQ(source.requests(), 0u) << "nothing fetched before the first read";
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(buffer.next_random_byte().ok());
  EXPECT_EQ(source.requests(), 1u);
  ASSERT_TRUE(buffer.next_random_byte().ok());
  EXPECT_EQ(source.requests(), 2u);
  for (int i = 65; i < 300; ++i) ASSERT_TRUE(buffer.next_random_byte().ok());
  EXPECT_EQ(source.requests(), 5u);
  for (const std::size_t size : source.request_sizes()) EXPECT_EQ(size, 64u);
}

TEST(RandomByteBufferTest, FailedRefillReturnsTheSourceTextAndStaysUsedUp) {
  ScriptedRandomSource source;
  source.fail_from_now();
  RandomByteBuffer buffer(source);
  Result<std::uint8_t> byte = buffer.next_random_byte();
  ASSERT_FALSE(byte.ok());
  EXPECT_EQ(error_text(byte.error()), "entropy refused");
  EXPECT_FALSE(buffer.random_byte_index_below(10).ok());
  EXPECT_EQ(source.requests(), 2u) << "each read after a failure asks again";
}

TEST(RandomByteBufferTest, DestructionZeroesTheBytes) {
  ScriptedRandomSource source({}, 0xAB);
  alignas(RandomByteBuffer) unsigned char storage[sizeof(RandomByteBuffer)];
  auto* buffer = new (storage) RandomByteBuffer(source);
  ASSERT_TRUE(buffer->next_random_byte().ok());
  ASSERT_NE(std::memchr(storage, 0xAB, sizeof storage), nullptr);
  buffer->~RandomByteBuffer();
  const std::string held(reinterpret_cast<const char*>(storage), sizeof storage);
  EXPECT_EQ(held.find(std::string(8, '\xAB')), std::string::npos);
}

// With every choice of j at each step, the shuffle of four distinct bytes yields each of the
// 24 orders exactly once.
TEST(ShuffleTest, EveryPermutationOfFourOnce) {
  std::set<std::string> seen;
  for (std::uint8_t j4 = 0; j4 < 4; ++j4) {
    for (std::uint8_t j3 = 0; j3 < 3; ++j3) {
      for (std::uint8_t j2 = 0; j2 < 2; ++j2) {
        ScriptedRandomSource source({j4, j3, j2});
        RandomByteBuffer buffer(source);
        SecretText text("abcd");
        ASSERT_TRUE(shuffle_bytes(text, buffer).ok());
        seen.insert(std::string(text.view()));
      }
    }
  }
  EXPECT_EQ(seen.size(), 24u);
  ScriptedRandomSource source({3, 0, 1});
  RandomByteBuffer buffer(source);
  SecretText text("abcd");
  ASSERT_TRUE(shuffle_bytes(text, buffer).ok());
  // n=4: j=3 keeps d; n=3: swap c and a -> cbad; n=2: j=1 keeps.
  EXPECT_EQ(text.view(), "cbad");
}

}  // namespace
}  // namespace kelvora::passwords
