#include "core/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <string>

#include "freed_memory_probe.h"

namespace kelvora {
namespace {

TEST(UnicodeTextTest, TrimsTheWhiteSpaceSetOnly) {
  // Every White_Space character, as UTF-8.
  const std::string_view white[] = {
      "\t",           "\n",           "\v",
      "\f",           "\r",           " ",
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x85", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
      "\xE2\x81\x9F", "\xE3\x80\x80",
  };
  for (const auto w : white) {
    const std::string text = std::string(w) + "a b" + std::string(w) + std::string(w);
    EXPECT_EQ(trim_white_space(text), "a b") << text;
    EXPECT_EQ(trim_white_space(std::string(w) + std::string(w)), "");
  }
  // Not White_Space: zero width space, word joiner, BOM, Mongolian vowel separator, NUL.
  const std::string_view kept[] = {"\xE2\x80\x8B", "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xE1\xA0\x8E",
                                   std::string_view("\0", 1)};
  for (const auto k : kept) {
    const std::string text = " " + std::string(k) + "x" + std::string(k) + " ";
    EXPECT_EQ(trim_white_space(text), std::string(k) + "x" + std::string(k));
  }
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(trimmed_copy("\xE3\x80\x80 Bankas\xC2\xA0"), std::string_view("Bankas"));
}

TEST(UnicodeTextTest, AsciiWhiteSpaceIsIcusWhiteSpace) {
  // The ASCII characters are answered without ICU: each must get ICU's answer, also inside a
  // trim (U+001C..U+001F separate but are not White_Space).
  for (char32_t c = 0; c < 0x80; ++c) {
    const bool white = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
    EXPECT_EQ(is_white_space(c), white) << static_cast<unsigned>(c);
    const std::string text =
        std::string(1, static_cast<char>(c)) + "x" + std::string(1, static_cast<char>(c));
    EXPECT_EQ(trim_white_space(text), white ? "x" : std::string_view(text))
        << static_cast<unsigned>(c);
  }
}

TEST(UnicodeTextTest, TrimLeavesIllFormedBytesAlone) {
  // A stray continuation byte or a cut sequence is not white space and is not split.
  EXPECT_EQ(trim_white_space(" \x80 "), "\x80");
  EXPECT_EQ(trim_white_space(" \xE3\x80"), "\xE3\x80");
  EXPECT_EQ(trim_white_space("\xA0 x"), "\xA0 x");
}

TEST(UnicodeTextTest, LowerCasesWithTheRootLocale) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xC4\x84\xC5\xBD"
       "UOLAS",
       "\xC4\x85\xC5\xBE"
       "uolas"},                  // ĄŽUOLAS -> ąžuolas
      {"\xC4\xB0", "i\xCC\x87"},  // İ -> i + combining dot
      {"I", "i"},                 // no Turkish dotless i
      {"\xC3\x8C", "\xC3\xAC"},   // Ì -> ì, no Lithuanian dot
      {"\xE2\x84\xAA", "k"},      // KELVIN SIGN -> k
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
      {"\xC3\x9F", "\xC3\x9F"},                                                  // ß stays
      {"Stra\xC3\x9F"
       "E",
       "stra\xC3\x9F"
       "e"},
      {"", ""},
      {"\xF0\x9D\x90\x80", "\xF0\x9D\x90\x80"},  // mathematical bold A
  };
  for (const auto& [text, lower] : cases) {
    EXPECT_EQ(to_lower_full(text).view(), lower) << text;
  }
}

// ICU's root-locale full lower-casing, for comparison with the shortcut taken for ASCII text.
std::string icu_lower(std::string_view text) {
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  EXPECT_TRUE(U_SUCCESS(status));
  return lower;
}

TEST(UnicodeTextTest, AsciiTextLowersExactlyAsIcuDoes) {
  std::string every;
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(to_lower_full(one).view(), icu_lower(one)) << "byte " << c;
    every += one;
  }
  EXPECT_EQ(to_lower_full(every).view(), icu_lower(every));
  // ASCII beside letters with context rules or longer forms, and texts that turn non-ASCII
  // after their first bytes: such texts are lowered whole, never cut into pieces.
  const std::string_view texts[] = {
      "Work",
      "BANKAS 2024",
      "a-Z_[`]{@}",
      "ODYSSEUS\xCE\xA3",  // a final capital sigma after ASCII letters
      "\xCE\xA3"
      "A",                   // a capital sigma before one
      "ID\xC4\xB0",          // I WITH DOT ABOVE
      "KELVIN\xE2\x84\xAA",  // KELVIN SIGN
      "\xC3\x80Z",
      std::string_view("A\0B", 3),
      "",
  };
  for (const std::string_view text : texts) {
    EXPECT_EQ(to_lower_full(text).view(), icu_lower(text)) << text;
  }
}

TEST(UnicodeTextTest, AppendingLowerCasedTextKeepsWhatTheBufferHeld) {
  const std::string_view texts[] = {
      "BANKAS",
      "\xC5\xA0"
      "EIMA \xC4\x84\xC5\xBD",
      "ODYSSEUS\xCE\xA3",
      "\xE2\x84\xAA",
      "",
      "x",
  };
  // Appended one after another, each growing a buffer sized for none of them.
  SecretText all;
  std::string expected;
  for (int round = 0; round < 40; ++round) {
    for (const std::string_view text : texts) {
      append_lower_full(text, all);
      expected += icu_lower(text);
    }
  }
  EXPECT_EQ(all.view(), expected);
}

TEST(UnicodeTextTest, CategoryNamesMatchByTheirLowerCaseForms) {
  EXPECT_TRUE(
      category_names_equal("\xC4\x84\xC5\xBD"
                           "UOLAS",
                           "\xC4\x85\xC5\xBE"
                           "uolas"));
  EXPECT_TRUE(category_names_equal("Bankas", "BANKAS"));
  EXPECT_TRUE(
      category_names_equal("\xE2\x84\xAA"
                           "ey",
                           "key"));
  EXPECT_TRUE(
      category_names_equal("\xC4\xB0"
                           "d",
                           "i\xCC\x87"
                           "d"));
  EXPECT_FALSE(
      category_names_equal("\xC4\xB0"
                           "d",
                           "id"));
  EXPECT_FALSE(category_names_equal("Bankas", "Bankas "));
  // No normalisation: precomposed and decomposed forms differ.
  EXPECT_FALSE(category_names_equal("\xC3\xA9", "e\xCC\x81"));
  // Full lower-casing, not case folding: ß and ss differ.
  EXPECT_FALSE(category_names_equal("\xC3\x9F", "ss"));
}

TEST(UnicodeTextTest, LowerCasingLeavesNoCopyInFreedMemory) {
  constexpr std::string_view kLowerMarker = "slapta-kategorija-9f2c41";
  // Through ICU (non-ASCII letters in the text) and through the ASCII shortcut.
  for (const std::string_view first :
       {"SLAPTA-KATEGORIJA-9F2C41 \xC4\x84\xC5\xBD", "SLAPTA-KATEGORIJA-9F2C41 "}) {
    testing::FreedMemoryProbe probe(kLowerMarker);
    {
      SecretText upper(first);
      for (int i = 0; i < 50; ++i) upper.append("SLAPTA-KATEGORIJA-9F2C41 ");
      SecretText lower = to_lower_full(upper.view());
      EXPECT_TRUE(lower.view().starts_with(kLowerMarker));
      EXPECT_TRUE(category_names_equal(upper.view(), lower.view()));
    }
    EXPECT_EQ(probe.hits(), 0u) << first;
  }
}

TEST(UnicodeTextTest, ValidatesUtf8AndCountsCharacters) {
  const std::string_view valid[] = {"",
                                    "abc",
                                    "\xC3\xA9",
                                    "\xE2\x82\xAC",
                                    "\xF0\x9F\x98\x80",
                                    "\xEF\xBF\xBF",
                                    "\xF4\x8F\xBF\xBF",
                                    std::string_view("\0", 1)};
  for (const auto v : valid) EXPECT_TRUE(is_valid_utf8(v)) << v;
  const std::string_view invalid[] = {
      "\x80",
      "\xC3",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xF0\x80\x80\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xE2\x82",
      "a\xC3(",
      "\xF0\x9F\x98",
  };
  for (const auto v : invalid) EXPECT_FALSE(is_valid_utf8(v)) << v;

  EXPECT_EQ(count_characters(""), 0u);
  EXPECT_EQ(count_characters("abc"), 3u);
  EXPECT_EQ(count_characters("\xC4\x85\xC5\xBE"
                             "uolas"),
            7u);
  EXPECT_EQ(count_characters("\xF0\x9F\x98\x80\xE2\x82\xAC"), 2u);
  EXPECT_EQ(count_characters("e\xCC\x81"), 2u);
}

}  // namespace
}  // namespace kelvora
