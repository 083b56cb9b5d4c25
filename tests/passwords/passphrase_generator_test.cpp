#include "passwords/passphrase_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/tree.h"
#include "freed_memory_probe.h"
#include "passwords/passphrase_json.h"
#include "passwords/passphrase_words.h"
#include "scripted_random_source.h"

namespace kelvora::passwords {
namespace {

using testing::ScriptedRandomSource;

std::string word(std::uint32_t index, bool capitalize = false) {
  SecretText out;
  passphrase_word(index, capitalize, out);
  return std::string(out.view());
}

TEST(PassphraseWordsTest, TheTwoHalves) {
  const std::vector<std::string_view> first = {
      "amber",  "apricot", "autumn", "blue",   "brave",   "bright", "calm",   "cedar",
      "clear",  "cobalt",  "coral",  "cosmic", "crimson", "dawn",   "eager",  "emerald",
      "gentle", "golden",  "happy",  "indigo", "jolly",   "lilac",  "lively", "lunar",
      "mellow", "mint",    "noble",  "quiet",  "rapid",   "silver", "solar",  "velvet"};
  const std::vector<std::string_view> second = {
      "anchor", "badger",  "beacon", "birch",   "breeze", "brook",  "castle", "cloud",
      "comet",  "dolphin", "falcon", "fern",    "forest", "garden", "harbor", "heron",
      "island", "lantern", "meadow", "meteor",  "orchid", "otter",  "pebble", "pine",
      "planet", "rabbit",  "river",  "sparrow", "summit", "tiger",  "willow", "zephyr"};
  EXPECT_EQ(
      std::vector<std::string_view>(kPassphraseFirstWords.begin(), kPassphraseFirstWords.end()),
      first);
  EXPECT_EQ(
      std::vector<std::string_view>(kPassphraseSecondWords.begin(), kPassphraseSecondWords.end()),
      second);
}

TEST(PassphraseWordsTest, IndexRuleAndListProperties) {
  EXPECT_EQ(word(0), "amberanchor");
  EXPECT_EQ(word(33), "apricotbadger");
  EXPECT_EQ(word(1023), "velvetzephyr");
  EXPECT_EQ(word(33, true), "Apricotbadger");

  std::set<std::string> all;
  for (std::uint32_t i = 0; i < kPassphraseWordListSize; ++i) {
    const std::string w = word(i);
    EXPECT_GE(w.size(), 8u);
    EXPECT_LE(w.size(), 14u);
    all.insert(w);
  }
  ASSERT_EQ(all.size(), 1024u);
  // No word is a prefix of another, so words joined without a separator still read one way.
  for (auto it = all.begin(); std::next(it) != all.end(); ++it) {
    EXPECT_NE(std::next(it)->rfind(*it, 0), 0u) << *it << " / " << *std::next(it);
  }
}

PassphraseOptions options(std::uint64_t words, std::string_view separator = "-",
                          bool capitalize = false, bool suffix = false) {
  return {words, SecretText(separator), capitalize, suffix};
}

// Four little-endian bytes per index.
std::vector<std::uint8_t> indexes(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t v : values) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return bytes;
}

TEST(PassphraseGeneratorTest, WordsFromTheFourByteRule) {
  // 1024 never rejects and only the low 10 bits count: 0x0400 + 33 reads as 33.
  ScriptedRandomSource source(indexes({0, 33 + 1024, 1023, 0, 0, 5}));
  GeneratedPassphrase generated = generate_passphrase(options(6), source).value();
  EXPECT_EQ(generated.passphrase.view(),
            "amberanchor-apricotbadger-velvetzephyr-amberanchor-amberanchor-amberbrook");
  EXPECT_EQ(generated.word_count, 6u);
  EXPECT_EQ(generated.word_list_size, 1024u);
  EXPECT_EQ(generated.entropy_bits, 60.0);
  EXPECT_EQ(source.requests(), 1u);
}

TEST(PassphraseGeneratorTest, SuffixCapitalsAndSeparators) {
  {
    // The suffix draw rejects 2^32 - 96 and upward; the redraw 7 is written "07".
    std::vector<std::uint8_t> script = indexes({1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFFA0, 7});
    ScriptedRandomSource source(script);
    GeneratedPassphrase generated =
        generate_passphrase(options(8, "-", false, true), source).value();
    EXPECT_EQ(generated.passphrase.view().substr(generated.passphrase.size() - 13),
              "-ambercomet07");
    EXPECT_NEAR(generated.entropy_bits, 86.64, 0.005);
    EXPECT_DOUBLE_EQ(generated.entropy_bits, 80.0 + 6.643856189774724);
  }
  {
    ScriptedRandomSource source(indexes({0, 33, 1023, 32, 64, 96}));
    EXPECT_EQ(generate_passphrase(options(6, "", true), source).value().passphrase.view(),
              "AmberanchorApricotbadgerVelvetzephyrApricotanchorAutumnanchorBlueanchor");
  }
  {
    ScriptedRandomSource source(indexes({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(generate_passphrase(options(6, " "), source).value().passphrase.view(),
              "amberanchor amberanchor amberanchor amberanchor amberanchor amberanchor");
  }
}

TEST(PassphraseGeneratorTest, CheckMessages) {
  constexpr std::string_view kCount = "Žodžių skaičius turi būti nuo 6 iki 12";
  constexpr std::string_view kSeparator = "Skirtukas turi būti ASCII ir ne ilgesnis kaip 3 baitai";
  struct Case {
    std::uint64_t words;
    std::string_view separator;
    std::string_view message;  // empty: succeeds
  };
  const Case cases[] = {
      {5, "-", kCount},
      {13, "-", kCount},
      {5, "----", kCount},
      {6, "----", kSeparator},
      {8, "–", kSeparator},
      {8, "\t", kSeparator},
      {8, "\x7f", kSeparator},
      {8, "a\x01", kSeparator},
      {6, "", {}},
      {12, "~~~", {}},
      {8, " ", {}},
  };
  for (const Case& c : cases) {
    ScriptedRandomSource source;
    Result<GeneratedPassphrase> generated =
        generate_passphrase(options(c.words, c.separator), source);
    if (c.message.empty()) {
      EXPECT_TRUE(generated.ok()) << c.words << " '" << c.separator << "'";
    } else {
      ASSERT_FALSE(generated.ok());
      EXPECT_EQ(error_text(generated.error()), c.message) << c.words << " '" << c.separator << "'";
      EXPECT_EQ(source.requests(), 0u);
    }
  }
}

TEST(PassphraseGeneratorTest, LengthsStayWithinBounds) {
  OsRandomSource os;
  for (int round = 0; round < 20; ++round) {
    GeneratedPassphrase shortest = generate_passphrase(options(6, ""), os).value();
    EXPECT_GE(shortest.passphrase.size(), 48u);
    EXPECT_LE(shortest.passphrase.size(), 84u);
  }
  ScriptedRandomSource longest(indexes({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 99}));
  // "amberbeacon" is 11 bytes; 12 words, 11 separators of 3, 2 digits.
  EXPECT_EQ(generate_passphrase(options(12, "~~~", false, true), longest).value().passphrase.size(),
            12u * 11u + 33u + 2u);
}

TEST(PassphraseGeneratorTest, RandomFailureGivesItsText) {
  ScriptedRandomSource source;
  source.fail_from_now();
  Result<GeneratedPassphrase> generated = generate_passphrase(options(8), source);
  ASSERT_FALSE(generated.ok());
  EXPECT_EQ(error_text(generated.error()), "entropy refused");
}

// The word texts, the joined passphrase and its reply are all zeroed before release.
TEST(PassphraseGeneratorTest, WordTextsAreWiped) {
  testing::FreedMemoryProbe probe("velvetzephyr");
  {
    ScriptedRandomSource source(indexes({1023, 1023, 1023, 1023, 1023, 1023}));
    GeneratedPassphrase generated = generate_passphrase(options(6, ""), source).value();
    EXPECT_EQ(write_generated_passphrase(generated).view().substr(15, 12), "velvetzephyr");
  }
  {
    // Twelve words and four rejected suffix values fill the first request exactly; the redraw
    // is refused, so the joined words are discarded.
    ScriptedRandomSource source(
        indexes({1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 0xFFFFFFFF,
                 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    source.fail_after(1);
    Result<GeneratedPassphrase> generated =
        generate_passphrase(options(12, "-", false, true), source);
    ASSERT_FALSE(generated.ok());
    EXPECT_EQ(error_text(generated.error()), "entropy refused");
    EXPECT_EQ(source.requests(), 2u);
  }
  EXPECT_EQ(probe.hits(), 0u);
}

TEST(PassphraseGeneratorTest, WriterAndOptionReaders) {
  GeneratedPassphrase generated{SecretText("a\"b"), 8, 1024, 80.0};
  EXPECT_EQ(write_generated_passphrase(generated).view(),
            R"({"passphrase":"a\"b","wordCount":8,"wordListSize":1024,"entropyBits":80.0})");

  json::Value object =
      json::parse_value(R"({"numberSuffix":true,"capitalizeWords":false,"separator":".",)"
                        R"("wordCount":7,"x":1})")
          .value();
  PassphraseOptions read = read_passphrase_options_object(object.as_object()).value();
  EXPECT_EQ(read.word_count, 7u);
  EXPECT_EQ(read.separator.view(), ".");
  EXPECT_FALSE(read.capitalize_words);
  EXPECT_TRUE(read.number_suffix);

  struct Case {
    std::string_view json;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"wordCount":8,"separator":"-","capitalizeWords":false})",
       "missing field `numberSuffix`"},
      {R"({"wordCount":8,"separator":null,"capitalizeWords":false,"numberSuffix":false})",
       "invalid type: null, expected a string"},
      {R"([8,"-",false])", "invalid length 3, expected struct PassphraseOptions with 4 elements"},
      {R"([8,"-",false,false,0])", "invalid length 5, expected fewer elements in array"},
      {R"([8.5,"-",false,false])", "invalid type: floating point `8.5`, expected u64"},
  };
  for (const Case& c : cases) {
    json::Value value = json::parse_value(c.json).value();
    Result<PassphraseOptions> options_read =
        value.is_array() ? read_passphrase_options_array(value.as_array())
                         : read_passphrase_options_object(value.as_object());
    ASSERT_FALSE(options_read.ok()) << c.json;
    EXPECT_EQ(error_text(options_read.error()), c.message) << c.json;
  }
}

}  // namespace
}  // namespace kelvora::passwords
