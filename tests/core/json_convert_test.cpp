// Converted values: records and typed values read from an already parsed tree, and the
// {found} texts of error messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/json/convert.h"
#include "core/json/found.h"
#include "core/json/tree.h"
#include "core/uuid.h"

namespace kelvora::json {
namespace {

// A record of the shape of the entry input argument: `id` may be null but must be present.
struct TestInput {
  std::optional<Uuid> id;
  SecretText texts[5];  // title, username, password, url, notes
  Uuid category_id;
  SecretText totp;
};

constexpr Field kInputFields[] = {{"id"},  {"title"}, {"username"},   {"password"},
                                  {"url"}, {"notes"}, {"categoryId"}, {"totpSecret"}};
constexpr Field kInputObjectFields[] = {{"id", false}, {"title"}, {"username"},   {"password"},
                                        {"url"},       {"notes"}, {"categoryId"}, {"totpSecret"}};
constexpr RecordShape kInputArray{"EntryInput", kInputFields};
constexpr RecordShape kInputObject{"EntryInput", kInputObjectFields};

Result<TestInput> convert_input(Value& value) {
  TestInput input;
  auto convert_field = [&](std::size_t field, Value& v) -> Result<void> {
    switch (field) {
      case 0: {
        if (v.is_null()) return success();
        KELVORA_TRY_ASSIGN(input.id, convert_uuid_with(v, parse_uuid));
        return success();
      }
      case 6: {
        KELVORA_TRY_ASSIGN(input.category_id, convert_uuid_with(v, parse_uuid));
        return success();
      }
      case 7: {
        KELVORA_TRY_ASSIGN(input.totp, take_text(v));
        return success();
      }
      default: {
        KELVORA_TRY_ASSIGN(input.texts[field - 1], take_text(v));
        return success();
      }
    }
  };
  if (value.is_object()) {
    KELVORA_TRY(convert_object_record(value.as_object(), kInputObject, convert_field));
  } else {
    KELVORA_TRY(convert_record(value, kInputArray, convert_field));
  }
  return input;
}

std::string input_outcome(std::string_view text) {
  auto parsed = parse_value(text);
  if (!parsed.ok()) return "parse: " + error_text(parsed.error());
  auto input = convert_input(parsed.value());
  if (input.ok()) return "accepted";
  EXPECT_EQ(input.error().line(), 0u) << "converted errors carry no position";
  return error_text(input.error());
}

#define U "\"67e55044-10b1-426f-9247-bb680e5fe0c8\""

TEST(JsonConvert, EntryInputShapedRecordInBothForms) {
  struct Case {
    std::string_view text;
    std::string_view outcome;
  };
  const Case cases[] = {
      {"[null,\"t\",\"u\",\"p\",\"w\",\"n\"," U ",\"\"]", "accepted"},
      {"[" U ",\"t\",\"u\",\"p\",\"w\",\"n\"," U ",\"\"]", "accepted"},
      {"[null,\"t\",\"u\",\"p\",\"w\",\"n\"," U ",5,9]",
       "invalid type: integer `5`, expected a string"},
      {"[null,\"t\",\"u\",\"p\",\"w\",\"n\"," U "]",
       "invalid length 7, expected struct EntryInput with 8 elements"},
      {"[]", "invalid length 0, expected struct EntryInput with 8 elements"},
      {"[null,\"t\",\"u\",\"p\",\"w\",\"n\"," U ",\"\",9]",
       "invalid length 9, expected fewer elements in array"},
      {"[\"\",\"t\",\"u\",\"p\",\"w\",\"n\"," U ",\"\"]",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 0"},
      {"[7,\"t\",\"u\",\"p\",\"w\",\"n\"," U ",\"\"]",
       "invalid type: integer `7`, expected a formatted UUID string"},
      {"[null,\"t\",\"u\",\"p\",\"w\",\"n\",null,\"\"]",
       "invalid type: null, expected a formatted UUID string"},
      {"{\"title\":\"t\",\"username\":\"u\",\"password\":\"p\",\"url\":\"w\",\"notes\":\"n\","
       "\"categoryId\":" U ",\"totpSecret\":\"\",\"extra\":{}}",
       "accepted"},
      {"{\"id\":null,\"title\":\"t\"}", "missing field `username`"},
      {"{}", "missing field `title`"},
      // Members are converted in key order, so a bad categoryId comes before a bad username.
      {"{\"username\":1,\"categoryId\":\"x\"}",
       "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `x` at 1"},
      {"{\"title\":[]}", "invalid type: sequence, expected a string"},
      {"\"input\"", "invalid type: string \"input\", expected struct EntryInput"},
      {"5.5", "invalid type: floating point `5.5`, expected struct EntryInput"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(input_outcome(c.text), c.outcome) << c.text;
  }
}

TEST(JsonConvert, TextIsMovedOutOfTheTree) {
  auto parsed = parse_value(R"(["secret"])");
  ASSERT_TRUE(parsed.ok());
  Value& element = parsed->as_array()[0];
  auto text = take_text(element);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->view(), "secret");
  EXPECT_TRUE(element.as_string().empty());
}

TEST(JsonConvert, UnsignedAndBooleanValues) {
  struct Case {
    std::string_view text;
    std::string_view u8, u32, u64, boolean;
  };
  const Case cases[] = {
      {"0", "0", "0", "0", "invalid type: integer `0`, expected a boolean"},
      {"255", "255", "255", "255", "invalid type: integer `255`, expected a boolean"},
      {"256", "invalid value: integer `256`, expected u8", "256", "256", "-"},
      {"4294967296", "-", "invalid value: integer `4294967296`, expected u32", "4294967296", "-"},
      {"18446744073709551615", "-", "-", "18446744073709551615", "-"},
      {"18446744073709551616", "-", "-",
       "invalid type: floating point `1.8446744073709552e19`, expected u64", "-"},
      {"-1", "invalid value: integer `-1`, expected u8", "-",
       "invalid value: integer `-1`, expected u64", "-"},
      {"1.0", "-", "invalid type: floating point `1.0`, expected u32", "-", "-"},
      {"-0", "-", "invalid type: floating point `-0.0`, expected u32", "-", "-"},
      {"\"1\"", "-", "invalid type: string \"1\", expected u32", "-",
       "invalid type: string \"1\", expected a boolean"},
      {"true", "-", "invalid type: boolean `true`, expected u32", "-", "true"},
      {"null", "invalid type: null, expected u8", "-", "-",
       "invalid type: null, expected a boolean"},
      {"{}", "-", "invalid type: map, expected u32", "-", "-"},
  };
  auto show = [](auto result) -> std::string {
    if (!result.ok()) return error_text(result.error());
    if constexpr (std::is_same_v<std::decay_t<decltype(result.value())>, bool>) {
      return result.value() ? "true" : "false";
    } else {
      return std::to_string(result.value());
    }
  };
  for (const auto& c : cases) {
    auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    if (c.u8 != "-") {
      EXPECT_EQ(show(convert_u8(parsed.value())), c.u8) << c.text;
    }
    if (c.u32 != "-") {
      EXPECT_EQ(show(convert_u32(parsed.value())), c.u32) << c.text;
    }
    if (c.u64 != "-") {
      EXPECT_EQ(show(convert_u64(parsed.value())), c.u64) << c.text;
    }
    if (c.boolean != "-") {
      EXPECT_EQ(show(convert_bool(parsed.value())), c.boolean) << c.text;
    }
  }
}

TEST(JsonFound, StringsAreQuotedWithEscapesForInvisibleAndCombiningCharacters) {
  // a, b, ", c, \, U+0001, é, U+0301, U+200B, U+00AD
  EXPECT_EQ(found_string("ab\"c\\\x01\xC3\xA9\xCC\x81\xE2\x80\x8B\xC2\xAD"),
            "string \"ab\\\"c\\\\\\u{1}\xC3\xA9\\u{301}\\u{200b}\\u{ad}\"");
  struct Case {
    std::string_view text;
    std::string_view found;
  };
  const Case cases[] = {
      {"", "string \"\""},
      {"it's", "string \"it's\""},
      {"\n\r\t", "string \"\\n\\r\\t\""},
      {std::string_view("a\0b", 3), "string \"a\\0b\""},
      {"\x7F", "string \"\\u{7f}\""},                       // DEL, Cc
      {"\xC2\xA0", "string \"\\u{a0}\""},                   // NO-BREAK SPACE, Zs
      {"a b", "string \"a b\""},                            // U+0020 stays
      {"\xE2\x80\xA8", "string \"\\u{2028}\""},             // Zl
      {"\xE2\x80\xA9", "string \"\\u{2029}\""},             // Zp
      {"\xEE\x80\x80", "string \"\\u{e000}\""},             // Co
      {"\xEF\xBB\xBF", "string \"\\u{feff}\""},             // Cf
      {"\xF0\x9F\x98\x80", "string \"\xF0\x9F\x98\x80\""},  // emoji, printable
      {"\xCC\x81"
       "a",
       "string \"\\u{301}a\""},                             // Grapheme_Extend at the start
      {"\xE2\x80\x8C", "string \"\\u{200c}\""},             // ZWNJ: Cf and Grapheme_Extend
      {"\xF3\xA0\x80\xA0", "string \"\\u{e0020}\""},        // TAG SPACE
      {"\xF0\x9F\x8F\xBB", "string \"\xF0\x9F\x8F\xBB\""},  // skin tone modifier, Sk
      {"\xF4\x8F\xBF\xBF", "string \"\\u{10ffff}\""},       // noncharacter, Cn
      {"\xE0\xA5\x8D", "string \"\\u{94d}\""},              // Devanagari virama, Mn
  };
  for (const auto& c : cases) EXPECT_EQ(found_string(c.text), c.found) << c.text;
}

TEST(JsonFound, EveryKindOfValueHasItsDescription) {
  struct Case {
    std::string_view text;
    std::string_view found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"1.0", "floating point `1.0`"},
      {"-0", "floating point `-0.0`"},
      {"1e20", "floating point `1e20`"},
      {"0.5", "floating point `0.5`"},
      {"\"x\\ny\"", "string \"x\\ny\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(found_text(parsed.value()), c.found) << c.text;
  }
}

}  // namespace
}  // namespace kelvora::json
