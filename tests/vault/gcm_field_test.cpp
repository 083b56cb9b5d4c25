#include "vault/gcm_field.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "test_vector_json.h"

namespace kelvora::vault {
namespace {

GcmFieldElement element(const char* hex) {
  const std::vector<std::uint8_t> bytes = testing::from_hex(hex);
  return gcm_element_from_bytes(std::span<const std::uint8_t, 16>(bytes.data(), 16));
}

bool operator==(GcmFieldElement a, GcmFieldElement b) {
  return a.high == b.high && a.low == b.low;
}

// GHASH of one ciphertext block and its lengths block, (C * H ^ L) * H, against the published
// value for AES-128-GCM with a zero key, nonce and block (McGrew and Viega, test case 2).
TEST(GcmField, MultiplicationGivesThePublishedHash) {
  const GcmFieldElement h = element("66e94bd4ef8a2c3b884cfa59ca342b2e");
  const GcmFieldElement c = element("0388dace60b6a392f328c2b971b2fe78");
  const GcmFieldElement lengths{0, 128};
  const GcmFieldElement hash = gcm_multiply(gcm_multiply(c, h) ^ lengths, h);
  EXPECT_TRUE(hash == element("f38cbb1ad69223dcc3457ae5b6b0f885"));
  std::array<std::uint8_t, 16> bytes{};
  gcm_element_to_bytes(hash, bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            testing::from_hex("f38cbb1ad69223dcc3457ae5b6b0f885"));
}

// The field's laws on values with bits at both ends of both words.
TEST(GcmField, ProductsFollowTheFieldLaws) {
  const GcmFieldElement a = element("80000000000000010000000000000001");
  const GcmFieldElement b = element("66e94bd4ef8a2c3b884cfa59ca342b2e");
  const GcmFieldElement c = element("ffffffffffffffffffffffffffffffff");
  EXPECT_TRUE(gcm_multiply(a, GCM_FIELD_ONE) == a);
  EXPECT_TRUE(gcm_multiply(GCM_FIELD_ONE, b) == b);
  EXPECT_TRUE(gcm_multiply(a, b) == gcm_multiply(b, a));
  EXPECT_TRUE(gcm_multiply(gcm_multiply(a, b), c) == gcm_multiply(a, gcm_multiply(b, c)));
  EXPECT_TRUE(gcm_multiply(a ^ b, c) == (gcm_multiply(a, c) ^ gcm_multiply(b, c)));
  EXPECT_TRUE(gcm_multiply(a, GcmFieldElement{}) == GcmFieldElement{});
}

// Powers by squaring agree with repeated products, and h^(m+n) = h^m * h^n for large exponents.
TEST(GcmField, PowersAgreeWithRepeatedProducts) {
  const GcmFieldElement h = element("b83b533708bf535d0aa6e52980d53b78");
  GcmFieldElement repeated = GCM_FIELD_ONE;
  for (std::uint64_t n = 0; n <= 40; ++n) {
    EXPECT_TRUE(gcm_power(h, n) == repeated) << n;
    repeated = gcm_multiply(repeated, h);
  }
  for (const auto& [m, n] :
       {std::pair<std::uint64_t, std::uint64_t>{1, 229375}, {65536, 65537}, {4294967295u, 3}}) {
    EXPECT_TRUE(gcm_power(h, m + n) == gcm_multiply(gcm_power(h, m), gcm_power(h, n)))
        << m << " + " << n;
  }
  // The multiplicative group has order 2^128 - 1, so h^(2^128 - 1) = 1: squaring 128 times
  // gives h back.
  GcmFieldElement squared = h;
  for (int i = 0; i < 128; ++i) squared = gcm_multiply(squared, squared);
  EXPECT_TRUE(squared == h);
}

}  // namespace
}  // namespace kelvora::vault
