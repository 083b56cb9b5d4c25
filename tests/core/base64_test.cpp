#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesTheRfcVectors) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode_base64(bytes_of(plain)), encoded);
    auto decoded = decode_base64(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
}

TEST(Base64Test, RoundTripsEveryByteAndLength) {
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < 300; ++n) {
    const std::string text = encode_base64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    auto back = decode_base64(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, bytes);
    bytes.push_back(static_cast<std::uint8_t>(255 - n));
  }
  EXPECT_EQ(encode_base64(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64Test, RefusesEveryNonCanonicalText) {
  const std::string_view refused[] = {
      "Zg",         // padding missing
      "Zg=",        // length not a multiple of 4
      "Zm8",        // padding missing
      "Zh==",       // unused bits not zero
      "Zm9=",       // unused bits not zero
      "Zg==Zg==",   // padding inside
      "Z===",       // too much padding
      "====",       // padding only
      "Zm=v",       // "=" among data
      "Zm9v\n",     // line break
      "Zm9v Zm9v",  // space
      " Zm9v",      // leading space
      "Zm9vYg=\n",  // line break in place of padding
      "-_8=",       // URL-safe alphabet
      "Zm9vYmFy=",  // extra padding
  };
  for (const auto text : refused) {
    EXPECT_FALSE(decode_base64(text).has_value()) << text;
  }
  // An embedded NUL must not end the text early.
  EXPECT_FALSE(decode_base64(std::string_view("Zm9v\0AAA", 8)).has_value());
}

}  // namespace
}  // namespace kelvora
