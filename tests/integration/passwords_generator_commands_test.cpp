// The generator commands end to end through kelvora-harness: real dispatcher, real randomness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/json/tree.h"
#include "harness_client.h"
#include "reply_values.h"

namespace kelvora::testing {
namespace {

std::uint64_t u64_of(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  return found != nullptr && found->type() == json::Value::Type::U64 ? found->as_u64() : 0;
}

double double_of(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  return found != nullptr && found->type() == json::Value::Type::Double ? found->as_double() : -1;
}

// The member names of a reply object in the order the text gives them.
std::string key_order(const std::string& text) {
  std::string keys;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c == '"' && depth == 1) {
      const std::size_t end = text.find('"', i + 1);
      if (text[end + 1] == ':') keys += text.substr(i + 1, end - i - 1) + ",";
      i = end;
    }
  }
  return keys;
}

class GeneratorCommandsTest : public ::testing::Test {
 protected:
  HarnessClient harness;
};

TEST_F(GeneratorCommandsTest, GeneratePasswordRepliesWithPasswordAndFigures) {
  const auto answer = harness.call(
      "generate_password",
      R"({"options":{"length":24,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true}})");
  ASSERT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(key_order(answer.value),
            "password,poolSize,bitsPerCharacter,entropyBits,lengthFor128Bits,lengthFor192Bits,"
            "lengthFor256Bits,");
  const json::Value reply = parse_reply(answer.value);
  const std::string password = text_of(reply, "password");
  EXPECT_EQ(password.size(), 24u);
  EXPECT_EQ(password.find_first_of("IOl01"), std::string::npos);
  EXPECT_EQ(u64_of(reply, "poolSize"), 70u);
  EXPECT_NEAR(double_of(reply, "entropyBits"), 147.10, 0.005);
  EXPECT_EQ(u64_of(reply, "lengthFor128Bits"), 21u);
  EXPECT_EQ(u64_of(reply, "lengthFor192Bits"), 32u);
  EXPECT_EQ(u64_of(reply, "lengthFor256Bits"), 42u);

  // The array form reads the same fields by position.
  const auto digits =
      harness.call("generate_password", R"({"options":[30,false,false,true,false]})");
  ASSERT_TRUE(digits.ok) << digits.line;
  const std::string digit_password = text_of(parse_reply(digits.value), "password");
  EXPECT_EQ(digit_password.size(), 30u);
  EXPECT_EQ(digit_password.find_first_not_of("23456789"), std::string::npos);
}

TEST_F(GeneratorCommandsTest, InfoMatchesTheGeneratorsFigures) {
  const auto info = harness.call(
      "password_generator_info",
      R"({"options":{"length":30,"uppercase":false,"lowercase":false,"numbers":true,"symbols":false}})");
  ASSERT_TRUE(info.ok) << info.line;
  EXPECT_EQ(info.value,
            R"({"poolSize":8,"bitsPerCharacter":3.0,"entropyBits":90.0,"lengthFor128Bits":43,)"
            R"("lengthFor192Bits":64,"lengthFor256Bits":86})");
}

TEST_F(GeneratorCommandsTest, BodyAndArgumentErrors) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view error;
  };
  const Case cases[] = {
      {"generate_password",
       R"({"options":{"length":7,"uppercase":false,"lowercase":false,"numbers":false,"symbols":false}})",
       "Slaptažodžio ilgis turi būti nuo 8 iki 256 simbolių"},
      {"password_generator_info",
       R"({"options":{"length":24,"uppercase":false,"lowercase":false,"numbers":false,"symbols":false}})",
       "Pasirinkite bent vieną simbolių grupę"},
      {"generate_password", "{}", "command `generate_password` is missing its argument `options`"},
      {"generate_password", "[]", "command `generate_password` is missing its argument `options`"},
      {"generate_password",
       R"({"options":{"length":24.5,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true}})",
       "invalid argument `options` for command `generate_password`: invalid type: floating point "
       "`24.5`, expected u64"},
      {"password_generator_info",
       R"({"options":{"length":-1,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true}})",
       "invalid argument `options` for command `password_generator_info`: invalid value: integer "
       "`-1`, expected u64"},
      {"generate_password",
       R"({"options":{"length":24,"uppercase":true,"lowercase":true,"numbers":true}})",
       "invalid argument `options` for command `generate_password`: missing field `symbols`"},
      {"generate_password", R"({"options":"24"})",
       "invalid argument `options` for command `generate_password`: invalid type: string \"24\", "
       "expected struct PasswordGeneratorOptions"},
      {"generate_advanced_password", R"({"options":null})",
       "invalid argument `options` for command `generate_advanced_password`: invalid type: null, "
       "expected struct AdvancedPasswordOptions"},
      {"generate_advanced_password", R"({"options":[24,true]})",
       "invalid argument `options` for command `generate_advanced_password`: invalid length 2, "
       "expected struct AdvancedPasswordOptions with 10 elements"},
      {"generate_passphrase", R"({"options":7})",
       "invalid argument `options` for command `generate_passphrase`: invalid type: integer `7`, "
       "expected struct PassphraseOptions"},
      {"generate_passphrase", R"({"options":[8,"-",false,false,true]})",
       "invalid argument `options` for command `generate_passphrase`: invalid length 5, expected "
       "fewer elements in array"},
      {"generate_passphrase",
       R"({"options":{"wordCount":13,"separator":"----","capitalizeWords":false,"numberSuffix":false}})",
       "Žodžių skaičius turi būti nuo 6 iki 12"},
      {"generate_passphrase",
       R"({"options":{"wordCount":8,"separator":"\t","capitalizeWords":false,"numberSuffix":false}})",
       "Skirtukas turi būti ASCII ir ne ilgesnis kaip 3 baitai"},
  };
  for (const Case& c : cases) {
    const auto answer = harness.call(c.command, c.args);
    ASSERT_FALSE(answer.ok) << answer.line;
    EXPECT_EQ(answer.error, c.error) << c.command << " " << c.args;
  }
}

TEST_F(GeneratorCommandsTest, AdvancedPasswordWithThePagesDefaults) {
  const auto answer = harness.call(
      "generate_advanced_password",
      R"({"options":{"length":24,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true,)"
      R"("excludeAmbiguous":false,"requireEveryEnabledClass":true,"customSymbols":"",)"
      R"("excludedCharacters":"","avoidRepeatedConsecutive":false},"extra":1})");
  ASSERT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(key_order(answer.value), "password,poolSize,entropyBits,entropyEstimate,");
  const json::Value reply = parse_reply(answer.value);
  const std::string password = text_of(reply, "password");
  EXPECT_EQ(password.size(), 24u);
  for (const std::string_view set :
       {"ABCDEFGHJKLMNPQRSTUVWXYZ", "abcdefghijkmnopqrstuvwxyz", "23456789", "!@#$%^&*_-+=~"}) {
    EXPECT_NE(password.find_first_of(set), std::string::npos) << password;
  }
  EXPECT_EQ(u64_of(reply, "poolSize"), 70u);
  EXPECT_NEAR(double_of(reply, "entropyBits"), 122.59, 0.005);
  EXPECT_EQ(text_of(reply, "entropyEstimate"), "conservativeLowerBound");

  const auto custom =
      harness.call("generate_advanced_password",
                   R"({"options":[16,false,false,false,true,true,false,"?|!","",false]})");
  ASSERT_TRUE(custom.ok) << custom.line;
  const json::Value custom_reply = parse_reply(custom.value);
  EXPECT_EQ(u64_of(custom_reply, "poolSize"), 2u) << "the bar is ambiguous";
  EXPECT_EQ(double_of(custom_reply, "entropyBits"), 16.0);
  EXPECT_EQ(text_of(custom_reply, "password").find_first_not_of("?!"), std::string::npos);

  const auto refused =
      harness.call("generate_advanced_password",
                   R"({"options":[24,false,false,false,true,false,false,"!a","",false]})");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "Pasirinktiniame simbolių rinkinyje leidžiami tik ASCII skyrybos simboliai");
}

TEST_F(GeneratorCommandsTest, PassphraseWithThePagesDefaults) {
  const auto answer = harness.call(
      "generate_passphrase",
      R"({"options":{"wordCount":8,"separator":"-","capitalizeWords":false,"numberSuffix":false}})");
  ASSERT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(key_order(answer.value), "passphrase,wordCount,wordListSize,entropyBits,");
  const json::Value reply = parse_reply(answer.value);
  const std::string passphrase = text_of(reply, "passphrase");
  std::size_t words = 1;
  for (const char c : passphrase) {
    words += c == '-';
    EXPECT_TRUE(c == '-' || (c >= 'a' && c <= 'z')) << passphrase;
  }
  EXPECT_EQ(words, 8u);
  EXPECT_EQ(u64_of(reply, "wordCount"), 8u);
  EXPECT_EQ(u64_of(reply, "wordListSize"), 1024u);
  EXPECT_EQ(double_of(reply, "entropyBits"), 80.0);

  const auto suffixed = harness.call("generate_passphrase", R"({"options":[6," ",true,true]})");
  ASSERT_TRUE(suffixed.ok) << suffixed.line;
  const json::Value suffixed_reply = parse_reply(suffixed.value);
  const std::string text = text_of(suffixed_reply, "passphrase");
  ASSERT_GE(text.size(), 2u);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[text.size() - 1])) &&
              std::isdigit(static_cast<unsigned char>(text[text.size() - 2])))
      << text;
  EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text;
  EXPECT_NEAR(double_of(suffixed_reply, "entropyBits"), 60 + std::log2(100.0), 1e-12);
}

}  // namespace
}  // namespace kelvora::testing
