#include "passwords/advanced_password_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/json/tree.h"
#include "freed_memory_probe.h"
#include "passwords/advanced_password_json.h"
#include "passwords/character_sets.h"
#include "scripted_random_source.h"

namespace kelvora::passwords {
namespace {

using testing::ScriptedRandomSource;

// The page's defaults: 24 characters, all four groups, every group required.
AdvancedPasswordOptions defaults() {
  AdvancedPasswordOptions options;
  options.length = 24;
  options.uppercase = options.lowercase = options.numbers = options.symbols = true;
  options.require_every_enabled_class = true;
  return options;
}

AdvancedPasswordOptions only_symbols(std::string_view custom) {
  AdvancedPasswordOptions options;
  options.length = 24;
  options.symbols = true;
  options.custom_symbols = SecretText(custom);
  return options;
}

std::string error_of(const AdvancedPasswordOptions& options) {
  ScriptedRandomSource source;
  Result<AdvancedPasswordResult> result = generate_advanced_password(options, source);
  return result.ok() ? std::string("<ok>") : error_text(result.error());
}

TEST(AdvancedPasswordGeneratorTest, EntropyFigures) {
  struct Case {
    const char* what;
    AdvancedPasswordOptions options;
    std::uint64_t pool;
    double bits;
    EntropyEstimate estimate;
  };
  auto unconstrained = [] {
    AdvancedPasswordOptions o = defaults();
    o.require_every_enabled_class = false;
    return o;
  };
  AdvancedPasswordOptions plain = unconstrained();
  AdvancedPasswordOptions avoid = unconstrained();
  avoid.avoid_repeated_consecutive = true;
  AdvancedPasswordOptions short_required = defaults();
  short_required.length = 8;
  AdvancedPasswordOptions ambiguous = unconstrained();
  ambiguous.exclude_ambiguous = true;
  AdvancedPasswordOptions two_symbols = only_symbols("!?");
  two_symbols.avoid_repeated_consecutive = true;
  two_symbols.length = 8;
  Case cases[] = {
      {"defaults", defaults(), 70, std::log2(70.0) * 20, EntropyEstimate::ConservativeLowerBound},
      {"no constraints", std::move(plain), 70, std::log2(70.0) * 24,
       EntropyEstimate::ExactUniformIndependent},
      {"avoid only", std::move(avoid), 70, std::log2(69.0) * 24,
       EntropyEstimate::ConservativeLowerBound},
      {"length 8 required", std::move(short_required), 70, std::log2(70.0) * 4,
       EntropyEstimate::ConservativeLowerBound},
      {"exclude ambiguous", std::move(ambiguous), 62, std::log2(62.0) * 24,
       EntropyEstimate::ExactUniformIndependent},
      {"two symbols avoid", std::move(two_symbols), 2, 0.0,
       EntropyEstimate::ConservativeLowerBound},
  };
  EXPECT_NEAR(cases[0].bits, 122.59, 0.005);
  EXPECT_NEAR(cases[1].bits, 147.10, 0.005);
  EXPECT_NEAR(cases[2].bits, 146.60, 0.005);
  for (Case& c : cases) {
    // Picks alternate pool[0] and pool[1] and every shuffle step swaps a position with itself,
    // so even the cases that refuse equal neighbours succeed at the first attempt.
    std::vector<std::uint8_t> script;
    for (std::size_t i = 0; i < c.options.length; ++i) script.push_back(i % 2);
    for (std::size_t n = c.options.length; n >= 2; --n)
      script.push_back(static_cast<std::uint8_t>(n - 1));
    ScriptedRandomSource source(script);
    Result<AdvancedPasswordResult> result = generate_advanced_password(c.options, source);
    ASSERT_TRUE(result.ok()) << c.what << ": " << error_text(result.error());
    EXPECT_EQ(result->pool_size, c.pool) << c.what;
    EXPECT_DOUBLE_EQ(result->entropy_bits, c.bits) << c.what;
    EXPECT_EQ(result->entropy_estimate, c.estimate) << c.what;
    EXPECT_EQ(result->password.size(), c.options.length) << c.what;
  }
}

TEST(AdvancedPasswordGeneratorTest, RequiredGroupsAllAppear) {
  OsRandomSource os;
  for (int round = 0; round < 50; ++round) {
    AdvancedPasswordOptions options = defaults();
    options.length = 8;
    AdvancedPasswordResult result = generate_advanced_password(options, os).value();
    const std::string_view password = result.password.view();
    for (const std::string_view set :
         {kUppercaseCharacters, kLowercaseCharacters, kDigitCharacters, kDefaultSymbolCharacters}) {
      EXPECT_NE(password.find_first_of(set), std::string_view::npos) << password;
    }
  }
}

TEST(AdvancedPasswordGeneratorTest, FilteringRules) {
  EXPECT_EQ(filter_character_group(kUppercaseCharacters, "", true), "ACDEFHJKLMNPQRTUVWXY");
  EXPECT_EQ(filter_character_group(kDigitCharacters, "", true), "3479");
  EXPECT_EQ(filter_character_group(kLowercaseCharacters, "", true), kLowercaseCharacters);
  EXPECT_EQ(filter_character_group(kDefaultSymbolCharacters, "", true), kDefaultSymbolCharacters);
  EXPECT_EQ(filter_character_group("!|?", "", true), "!?");
  EXPECT_EQ(filter_character_group("abcabc", "bb", false), "acac");
  EXPECT_EQ(kAmbiguousCharacters.size(), 17u);
}

TEST(AdvancedPasswordGeneratorTest, CheckMessagesInPrecedence) {
  constexpr std::string_view kCustomAscii =
      "Laukas „pasirinktiniai simboliai“ turi būti ASCII ir ne ilgesnis kaip 32 baitų";
  constexpr std::string_view kCustomBlank =
      "Lauke „pasirinktiniai simboliai“ negali būti tarpų ar valdymo simbolių";
  constexpr std::string_view kCustomRepeat =
      "Pasirinktinių simbolių rinkinyje negali būti pasikartojimų";
  constexpr std::string_view kCustomLetter =
      "Pasirinktiniame simbolių rinkinyje leidžiami tik ASCII skyrybos simboliai";
  constexpr std::string_view kExcludedAscii =
      "Laukas „neįtraukiami simboliai“ turi būti ASCII ir ne ilgesnis kaip 128 baitų";

  struct Case {
    const char* what;
    AdvancedPasswordOptions options;
    std::string_view message;
  };
  auto with = [](auto change) {
    AdvancedPasswordOptions o = defaults();
    change(o);
    return o;
  };
  Case cases[] = {
      {"length 7", with([](auto& o) { o.length = 7; }),
       "Slaptažodžio ilgis turi būti nuo 8 iki 256 simbolių"},
      {"length 257 beats a bad excluded text",
       with([](auto& o) { o.length = 257, o.excluded_characters = SecretText(" "); }),
       "Slaptažodžio ilgis turi būti nuo 8 iki 256 simbolių"},
      {"excluded 129 bytes",
       with([](auto& o) { o.excluded_characters = SecretText(std::string(129, '#')); }),
       kExcludedAscii},
      {"excluded non-ASCII", with([](auto& o) { o.excluded_characters = SecretText("–"); }),
       kExcludedAscii},
      {"excluded control",
       with([](auto& o) { o.excluded_characters = SecretText(std::string_view("a\tb")); }),
       "Lauke „neįtraukiami simboliai“ negali būti tarpų ar valdymo simbolių"},
      {"digits emptied", with([](auto& o) { o.excluded_characters = SecretText("2345678923"); }),
       "Po filtravimo simbolių grupė „skaičiai“ liko tuščia"},
      {"custom repeat", only_symbols("!!"), kCustomRepeat},
      {"custom letter", only_symbols("!a"), kCustomLetter},
      {"custom space", only_symbols("! "), kCustomBlank},
      {"custom 33 bytes", only_symbols(std::string(33, '!')), kCustomAscii},
      {"custom DEL", only_symbols("!\x7f"), kCustomBlank},
      {"length before blank", only_symbols(std::string(33, ' ')), kCustomAscii},
      {"blank before repeat", only_symbols("!! "), kCustomBlank},
      {"repeat before letter", only_symbols("aa!"), kCustomRepeat},
      {"custom emptied by ambiguous",
       [] {
         AdvancedPasswordOptions o = only_symbols("|`'");
         o.exclude_ambiguous = true;
         return o;
       }(),
       "Po filtravimo simbolių grupė „pasirinktiniai simboliai“ liko tuščia"},
      {"no group",
       [] {
         AdvancedPasswordOptions o;
         o.length = 24;
         o.custom_symbols = SecretText("aa  bad");
         return o;
       }(),
       "Pasirinkite bent vieną simbolių grupę"},
      {"one symbol avoid",
       [] {
         AdvancedPasswordOptions o = only_symbols("#");
         o.avoid_repeated_consecutive = true;
         return o;
       }(),
       "Negalima išvengti pasikartojimų naudojant vieną simbolį"},
  };
  for (Case& c : cases) EXPECT_EQ(error_of(c.options), c.message) << c.what;
}

TEST(AdvancedPasswordGeneratorTest, AcceptedVariants) {
  // Letters and digits may be excluded, repeats among them are harmless.
  AdvancedPasswordOptions excluded = defaults();
  excluded.excluded_characters = SecretText("AAbb22");
  OsRandomSource os;
  AdvancedPasswordResult result = generate_advanced_password(excluded, os).value();
  EXPECT_EQ(result.pool_size, 67u);
  EXPECT_EQ(result.password.view().find_first_of("Ab2"), std::string_view::npos);

  // Custom symbols overlapping the defaults; ignored entirely while symbols are off.
  AdvancedPasswordOptions custom = only_symbols("!@#$%^&*_-+=~?<>");
  EXPECT_EQ(generate_advanced_password(custom, os).value().pool_size, 16u);
  AdvancedPasswordOptions ignored = defaults();
  ignored.symbols = false;
  ignored.custom_symbols = SecretText("aa  \x01");
  EXPECT_EQ(generate_advanced_password(ignored, os).value().pool_size, 57u);
}

// An all-zero source makes every candidate the same run of pool[0]: with neighbours that must
// differ, all 128 attempts are refused, each after length + shuffle draws.
TEST(AdvancedPasswordGeneratorTest, AttemptLimitReachedDeterministically) {
  AdvancedPasswordOptions options = only_symbols("!?");
  options.length = 8;
  options.avoid_repeated_consecutive = true;
  ScriptedRandomSource zeros;
  testing::FreedMemoryProbe probe("!!!!!!!!");
  Result<AdvancedPasswordResult> result = generate_advanced_password(options, zeros);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(error_text(result.error()),
            "Nepavyko sukurti slaptažodžio pagal pasirinktus apribojimus");
  // 128 attempts of 8 picks and 7 shuffle draws: 1920 bytes, 30 requests of 64.
  EXPECT_EQ(zeros.requests(), 30u);
  EXPECT_EQ(probe.hits(), 0u) << "a refused candidate was released without wiping";
}

TEST(AdvancedPasswordGeneratorTest, RandomFailureGivesItsText) {
  ScriptedRandomSource source;
  source.fail_from_now();
  Result<AdvancedPasswordResult> result = generate_advanced_password(defaults(), source);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(error_text(result.error()), "entropy refused");
}

TEST(AdvancedPasswordGeneratorTest, ResultWriterEscapesCustomSymbols) {
  AdvancedPasswordResult result{SecretText(R"(a"\b)"), 4, 0.5,
                                EntropyEstimate::ExactUniformIndependent};
  EXPECT_EQ(write_advanced_password_result(result).view(),
            R"({"password":"a\"\\b","poolSize":4,"entropyBits":0.5,)"
            R"("entropyEstimate":"exactUniformIndependent"})");
}

Result<AdvancedPasswordOptions> read_options(std::string_view text) {
  json::Value value = json::parse_value(text).value();
  if (value.is_array()) return read_advanced_password_options_array(value.as_array());
  return read_advanced_password_options_object(value.as_object());
}

TEST(AdvancedPasswordOptionsTest, ReadsBothForms) {
  AdvancedPasswordOptions object =
      read_options(
          R"({"length":30,"uppercase":true,"lowercase":false,"numbers":true,)"
          R"("symbols":true,"excludeAmbiguous":true,"requireEveryEnabledClass":false,)"
          R"("customSymbols":"?!","excludedCharacters":"x","avoidRepeatedConsecutive":true,)"
          R"("other":null})")
          .value();
  EXPECT_EQ(object.length, 30u);
  EXPECT_TRUE(object.uppercase && !object.lowercase && object.numbers && object.symbols);
  EXPECT_TRUE(object.exclude_ambiguous && !object.require_every_enabled_class);
  EXPECT_EQ(object.custom_symbols.view(), "?!");
  EXPECT_EQ(object.excluded_characters.view(), "x");
  EXPECT_TRUE(object.avoid_repeated_consecutive);

  AdvancedPasswordOptions array =
      read_options(R"([12,false,true,false,false,false,true,"","ab",false])").value();
  EXPECT_EQ(array.length, 12u);
  EXPECT_TRUE(!array.uppercase && array.lowercase && array.require_every_enabled_class);
  EXPECT_EQ(array.excluded_characters.view(), "ab");
}

TEST(AdvancedPasswordOptionsTest, RefusalMessages) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"length":24,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true,)"
       R"("excludeAmbiguous":false,"requireEveryEnabledClass":true,"customSymbols":"",)"
       R"("excludedCharacters":""})",
       "missing field `avoidRepeatedConsecutive`"},
      {R"({"avoidRepeatedConsecutive":true})", "missing field `length`"},
      {R"({"length":24,"uppercase":true,"lowercase":true,"numbers":true,"symbols":true,)"
       R"("excludeAmbiguous":false,"requireEveryEnabledClass":true,"customSymbols":null,)"
       R"("excludedCharacters":"","avoidRepeatedConsecutive":false})",
       "invalid type: null, expected a string"},
      {R"([24,true,true,true,true,false,true,"",""])",
       "invalid length 9, expected struct AdvancedPasswordOptions with 10 elements"},
      {R"([24,true,true,true,true,false,true,"","",false,1])",
       "invalid length 11, expected fewer elements in array"},
      {R"([24,true,true,true,true,false,true,5,"",false])",
       "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    Result<AdvancedPasswordOptions> read = read_options(c.json);
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_EQ(error_text(read.error()), c.message) << c.json;
  }
}

}  // namespace
}  // namespace kelvora::passwords
