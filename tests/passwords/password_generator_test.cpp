#include "passwords/password_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/json/tree.h"
#include "freed_memory_probe.h"
#include "passwords/character_sets.h"
#include "passwords/password_generator_json.h"
#include "scripted_random_source.h"

namespace kelvora::passwords {
namespace {

using testing::CountingRandomSource;
using testing::ScriptedRandomSource;

PasswordGeneratorOptions options_for(std::string_view sets, std::uint64_t length = 24) {
  return {length, sets.find('U') != std::string_view::npos,
          sets.find('L') != std::string_view::npos, sets.find('D') != std::string_view::npos,
          sets.find('S') != std::string_view::npos};
}

TEST(PasswordGeneratorTest, FiguresForEveryChoiceOfSets) {
  struct Row {
    std::string_view sets;
    std::uint64_t pool;
    double bits;
    std::uint64_t l128, l192, l256;
  };
  const Row rows[] = {
      {"U", 24, 4.585, 28, 42, 56},    {"L", 25, 4.644, 28, 42, 56},
      {"D", 8, 3.0, 43, 64, 86},       {"S", 13, 3.700, 35, 52, 70},
      {"UL", 49, 5.615, 23, 35, 46},   {"UD", 32, 5.0, 26, 39, 52},
      {"US", 37, 5.209, 25, 37, 50},   {"LD", 33, 5.044, 26, 39, 51},
      {"LS", 38, 5.248, 25, 37, 49},   {"DS", 21, 4.392, 30, 44, 59},
      {"ULD", 57, 5.833, 22, 33, 44},  {"ULS", 62, 5.954, 22, 33, 43},
      {"UDS", 45, 5.492, 24, 35, 47},  {"LDS", 46, 5.524, 24, 35, 47},
      {"ULDS", 70, 6.129, 21, 32, 42},
  };
  for (const Row& row : rows) {
    Result<PasswordGeneratorInfo> info = password_generator_info(options_for(row.sets, 24));
    ASSERT_TRUE(info.ok()) << row.sets;
    EXPECT_EQ(info->pool_size, row.pool) << row.sets;
    EXPECT_NEAR(info->bits_per_character, row.bits, 0.0005) << row.sets;
    EXPECT_DOUBLE_EQ(info->entropy_bits, 24 * info->bits_per_character) << row.sets;
    EXPECT_EQ(info->length_for_128_bits, row.l128) << row.sets;
    EXPECT_EQ(info->length_for_192_bits, row.l192) << row.sets;
    EXPECT_EQ(info->length_for_256_bits, row.l256) << row.sets;
  }
}

TEST(PasswordGeneratorTest, AllFourSetsAndDigitsOnlyExamples) {
  PasswordGeneratorInfo all = password_generator_info(options_for("ULDS", 24)).value();
  EXPECT_NEAR(all.bits_per_character, 6.1293, 0.00005);
  EXPECT_NEAR(all.entropy_bits, 147.10, 0.005);
  PasswordGeneratorInfo digits = password_generator_info(options_for("D", 30)).value();
  EXPECT_EQ(digits.bits_per_character, 3.0);
  EXPECT_EQ(digits.entropy_bits, 90.0);
}

TEST(PasswordGeneratorTest, LengthIsCheckedBeforeTheSets) {
  struct Case {
    std::uint64_t length;
    std::string_view sets;
    std::string_view error;  // empty: succeeds
  };
  constexpr std::string_view kLength = "Slaptažodžio ilgis turi būti nuo 8 iki 256 simbolių";
  constexpr std::string_view kNoSet = "Pasirinkite bent vieną simbolių grupę";
  const Case cases[] = {
      {7, "ULDS", kLength}, {257, "ULDS", kLength}, {0, "", kLength}, {7, "", kLength},
      {257, "", kLength},   {24, "", kNoSet},       {8, "D", {}},     {256, "ULDS", {}},
  };
  for (const Case& c : cases) {
    Result<PasswordGeneratorInfo> info = password_generator_info(options_for(c.sets, c.length));
    ScriptedRandomSource source;
    Result<GeneratedPassword> generated = generate_password(options_for(c.sets, c.length), source);
    if (c.error.empty()) {
      EXPECT_TRUE(info.ok()) << c.length;
      ASSERT_TRUE(generated.ok()) << c.length;
      EXPECT_EQ(generated->password.size(), c.length);
    } else {
      ASSERT_FALSE(info.ok()) << c.length;
      EXPECT_EQ(error_text(info.error()), c.error);
      ASSERT_FALSE(generated.ok());
      EXPECT_EQ(error_text(generated.error()), c.error);
      EXPECT_EQ(source.requests(), 0u) << "no randomness drawn before the checks pass";
    }
  }
}

TEST(PasswordGeneratorTest, PoolOrderAndTargetLengthSaturation) {
  EXPECT_EQ(build_character_pool(options_for("ULDS")).value(),
            std::string(kUppercaseCharacters) + std::string(kLowercaseCharacters) +
                std::string(kDigitCharacters) + std::string(kDefaultSymbolCharacters));
  EXPECT_EQ(length_for_target(128, 0.0), UINT64_MAX);
  EXPECT_EQ(length_for_target(128, -1.0), 0u);
  EXPECT_EQ(length_for_target(128, NAN), 0u);
  EXPECT_EQ(length_for_target(128, 3.0), 43u);
}

// Each byte picks pool[byte mod size] (bytes at or above the limit discarded): the counting
// source walks the pool in order, so the mapping shows directly.
TEST(PasswordGeneratorTest, EveryPositionIsTheNextUniformPick) {
  CountingRandomSource counting;
  GeneratedPassword digits = generate_password(options_for("D", 20), counting).value();
  EXPECT_EQ(digits.password.view(), "23456789234567892345");
  EXPECT_EQ(digits.info, password_generator_info(options_for("D", 20)).value());

  // Pool 70: bytes 210..255 are discarded, so byte 209 is followed by byte 0.
  std::vector<std::uint8_t> script = {209, 210, 255, 0, 69, 70};
  ScriptedRandomSource source(script);
  GeneratedPassword all = generate_password(options_for("ULDS", 8), source).value();
  const std::string pool = build_character_pool(options_for("ULDS")).value();
  EXPECT_EQ(all.password.view().substr(0, 4),
            std::string({pool[209 % 70], pool[0], pool[69], pool[0]}));
}

TEST(PasswordGeneratorTest, RealPasswordsUseOnlyTheChosenSets) {
  OsRandomSource os;
  for (const std::string_view sets : {"ULDS", "UD", "LS"}) {
    const std::string pool = build_character_pool(options_for(sets)).value();
    GeneratedPassword generated = generate_password(options_for(sets, 256), os).value();
    ASSERT_EQ(generated.password.size(), 256u);
    for (const char c : generated.password.view()) {
      EXPECT_NE(pool.find(c), std::string::npos) << sets << ": " << c;
      EXPECT_EQ(std::string_view("IOl01").find(c), std::string_view::npos);
    }
  }
}

TEST(PasswordGeneratorTest, RandomFailureGivesItsTextAndNoPassword) {
  ScriptedRandomSource source;
  source.fail_from_now();
  Result<GeneratedPassword> generated = generate_password(options_for("ULDS"), source);
  ASSERT_FALSE(generated.ok());
  EXPECT_EQ(error_text(generated.error()), "entropy refused");
}

// A refusal after 64 picks discards the 64 characters drawn so far, zeroed before release.
TEST(PasswordGeneratorTest, PartialPasswordIsWipedWhenRandomnessFails) {
  ScriptedRandomSource source;  // all zeros: every pick is '2'
  source.fail_after(1);
  testing::FreedMemoryProbe probe("2222222222222222");
  Result<GeneratedPassword> generated = generate_password(options_for("D", 100), source);
  ASSERT_FALSE(generated.ok());
  EXPECT_EQ(error_text(generated.error()), "entropy refused");
  EXPECT_EQ(source.requests(), 2u);
  EXPECT_EQ(probe.hits(), 0u);
}

TEST(PasswordGeneratorTest, WritersKeepTheKeyOrder) {
  GeneratedPassword generated{SecretText("23456789"),
                              password_generator_info(options_for("D", 8)).value()};
  EXPECT_EQ(write_generated_password(generated).view(),
            R"({"password":"23456789","poolSize":8,"bitsPerCharacter":3.0,"entropyBits":24.0,)"
            R"("lengthFor128Bits":43,"lengthFor192Bits":64,"lengthFor256Bits":86})");
  EXPECT_EQ(write_password_generator_info(generated.info).view(),
            R"({"poolSize":8,"bitsPerCharacter":3.0,"entropyBits":24.0,)"
            R"("lengthFor128Bits":43,"lengthFor192Bits":64,"lengthFor256Bits":86})");
}

Result<PasswordGeneratorOptions> read_options(std::string_view text) {
  json::Value value = json::parse_value(text).value();
  if (value.is_array()) return read_password_generator_options_array(value.as_array());
  return read_password_generator_options_object(value.as_object());
}

TEST(PasswordGeneratorOptionsTest, ReadsObjectAndArrayForms) {
  PasswordGeneratorOptions object =
      read_options(R"({"symbols":false,"numbers":true,"lowercase":false,"uppercase":true,)"
                   R"("length":18446744073709551615,"extra":[1]})")
          .value();
  EXPECT_EQ(object.length, UINT64_MAX);
  EXPECT_TRUE(object.uppercase);
  EXPECT_FALSE(object.lowercase);
  EXPECT_TRUE(object.numbers);
  EXPECT_FALSE(object.symbols);
  PasswordGeneratorOptions array = read_options("[24,false,true,false,true]").value();
  EXPECT_EQ(array.length, 24u);
  EXPECT_FALSE(array.uppercase);
  EXPECT_TRUE(array.lowercase);
  EXPECT_FALSE(array.numbers);
  EXPECT_TRUE(array.symbols);
}

TEST(PasswordGeneratorOptionsTest, RefusalMessages) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"length":24.5,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true})",
       "invalid type: floating point `24.5`, expected u64"},
      {R"({"length":-1,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"length":1e2,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true})",
       "invalid type: floating point `100.0`, expected u64"},
      {R"({"length":24,"uppercase":true,"lowercase":true,"numbers":true})",
       "missing field `symbols`"},
      {R"({"uppercase":true})", "missing field `length`"},
      {R"({"length":24,"uppercase":null,"lowercase":true,"numbers":true,"symbols":true})",
       "invalid type: null, expected a boolean"},
      {R"({"length":24,"uppercase":"true","lowercase":true,"numbers":true,"symbols":true})",
       R"(invalid type: string "true", expected a boolean)"},
      {"[24,true,true,true]",
       "invalid length 4, expected struct PasswordGeneratorOptions with 5 elements"},
      {"[]", "invalid length 0, expected struct PasswordGeneratorOptions with 5 elements"},
      {"[24,true,true,true,true,true]", "invalid length 6, expected fewer elements in array"},
      {"[null,true,true,true,true]", "invalid type: null, expected u64"},
  };
  for (const Case& c : cases) {
    Result<PasswordGeneratorOptions> read = read_options(c.json);
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_EQ(error_text(read.error()), c.message) << c.json;
  }
}

}  // namespace
}  // namespace kelvora::passwords
