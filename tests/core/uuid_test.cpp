#include "core/uuid.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

namespace kelvora {
namespace {

constexpr std::string_view kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(UuidTest, AcceptsTheFourFormsInEitherCase) {
  const std::string_view forms[] = {
      "67e55044-10b1-426f-9247-bb680e5fe0c8",
      "67E55044-10B1-426F-9247-BB680E5FE0C8",
      "67e5504410b1426f9247bb680e5fe0c8",
      "67E5504410B1426F9247BB680E5FE0C8",
      "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
      "{67E55044-10b1-426F-9247-bb680e5fe0c8}",
      "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
      "urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8",
  };
  for (const auto form : forms) {
    auto id = parse_uuid(form);
    ASSERT_TRUE(id.ok()) << form;
    EXPECT_EQ(id->to_string(), kCanonical) << form;
  }
}

TEST(UuidTest, WritesHyphenatedLowerCase) {
  Uuid id;
  for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  EXPECT_EQ(id.to_string(), "f0f1f2f3-f4f5-f6f7-f8f9-fafbfcfdfeff");
  EXPECT_EQ(Uuid{}.to_string(), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidTest, RefusalsCarryTheirReason) {
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  const std::string_view kCharPrefix =
      "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], "
      "found ";
  const Case cases[] = {
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"67e5504410b1426f9247bb680e5fe0c",
       "invalid length: expected length 32 for simple format, found 31"},
      {"67e5504410b1426f9247bb680e5fe0c8a",
       "invalid length: expected length 32 for simple format, found 33"},
      {"67e5504410b1426f9247bb680e5fe0cg", "`g` at 32"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cX", "`X` at 36"},
      {" 67e55044-10b1-426f-9247-bb680e5fe0c8", "`\x20` at 1"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "`U` at 1"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0cz", "`z` at 45"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8", "`{` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0\xC3\xA9", "`\xC3\xA9` at 35"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
      {"{}", "invalid group count: expected 5, found 1"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b-1426f-9247-bb680e5fe0c8",
       "invalid group length in group 1: expected 4, found 3"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c",
       "invalid group length in group 4: expected 12, found 11"},
      {"urn:uuid:67e55044-10b1-426f-92477-bb680e5fe0c",
       "invalid group length in group 3: expected 4, found 5"},
  };
  for (const auto& c : cases) {
    auto id = parse_uuid(c.text);
    ASSERT_FALSE(id.ok()) << c.text;
    EXPECT_EQ(id.error().kind(), AppError::Kind::Message);
    std::string expected = "UUID parsing failed: ";
    if (c.reason.starts_with("`")) expected += kCharPrefix;
    expected += c.reason;
    EXPECT_EQ(id.error().payload(), expected) << c.text;
  }
}

// Each digit is read at its own place: a non-digit or a hyphen at any one place is refused, and
// a digit changed at any one place changes only its half of the byte it belongs to.
TEST(UuidTest, EveryDigitPlaceIsReadAndChecked) {
  const std::string plain = "67e5504410b1426f9247bb680e5fe0c8";
  const std::pair<std::string, std::size_t> forms[] = {// the text, where its digits start
                                                       {std::string(kCanonical), 0},
                                                       {plain, 0},
                                                       {"{" + std::string(kCanonical) + "}", 1},
                                                       {"urn:uuid:" + std::string(kCanonical), 9}};
  auto parsed = parse_uuid(kCanonical);
  ASSERT_TRUE(parsed.ok());
  const Uuid original = *parsed;
  for (const auto& [form, start] : forms) {
    std::size_t digit = 0;
    for (std::size_t i = start; i < form.size(); ++i) {
      if (std::string_view("0123456789abcdef").find(form[i]) == std::string_view::npos) continue;
      for (const char bad : {'g', 'G', '-', ' ', '\0', '\x80'}) {
        std::string changed = form;
        changed[i] = bad;
        EXPECT_FALSE(parse_uuid(changed).ok()) << changed;
      }
      std::string changed = form;
      changed[i] = form[i] == 'F' || form[i] == 'f' ? '0' : 'F';
      auto id = parse_uuid(changed);
      ASSERT_TRUE(id.ok()) << changed;
      for (std::size_t b = 0; b < 16; ++b) {
        const int half = digit % 2 == 0 ? 0xF0 : 0x0F;
        const int mask = b == digit / 2 ? 0xFF ^ half : 0xFF;
        EXPECT_EQ(id->bytes[b] & mask, original.bytes[b] & mask) << changed << " byte " << b;
        if (b == digit / 2) {
          EXPECT_NE(id->bytes[b], original.bytes[b]) << changed;
        }
      }
      ++digit;
    }
    EXPECT_EQ(digit, 32u) << form;
  }
}

class ScriptedRandom final : public RandomSource {
 public:
  std::deque<std::uint8_t> bytes;
  bool fail = false;
  Result<void> fill(std::span<std::uint8_t> out) override {
    if (fail) return AppError::message("no randomness");
    for (auto& b : out) {
      b = bytes.front();
      bytes.pop_front();
    }
    return success();
  }
};

TEST(UuidTest, VersionFourSetsVersionAndVariantBits) {
  ScriptedRandom random;
  for (int i = 0; i < 16; ++i) random.bytes.push_back(0xFF);
  for (int i = 0; i < 16; ++i) random.bytes.push_back(0x00);
  auto all_ones = new_uuid_v4(random);
  ASSERT_TRUE(all_ones.ok());
  EXPECT_EQ(all_ones->to_string(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  auto all_zeros = new_uuid_v4(random);
  ASSERT_TRUE(all_zeros.ok());
  EXPECT_EQ(all_zeros->to_string(), "00000000-0000-4000-8000-000000000000");

  random.fail = true;
  auto failed = new_uuid_v4(random);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().payload(), "no randomness");
}

}  // namespace
}  // namespace kelvora
