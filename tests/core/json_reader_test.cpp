#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/json/reader.h"
#include "core/json/tree.h"
#include "core/json/writer.h"

namespace kelvora::json {
namespace {

std::string parse_outcome(std::string_view text) {
  auto parsed = parse_value(text);
  return parsed.ok() ? "accepted" : error_text(parsed.error());
}

struct ErrorCase {
  std::string_view text;
  std::string_view error;
};

TEST(JsonReader, SyntaxErrorsCarryTheirMessageAndPosition) {
  const ErrorCase cases[] = {
      // End of input: column 0 on empty input, after the last byte otherwise.
      {"", "EOF while parsing a value at line 1 column 0"},
      {" ", "EOF while parsing a value at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[\n", "EOF while parsing a list at line 2 column 0"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      // A bad byte, at its 1-based column.
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"@", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"[\"\\u12x4\"]", "invalid escape at line 1 column 7"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
       "column 0"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1, \n ]", "trailing comma at line 2 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"1 2", "trailing characters at line 1 column 3"},
      // Surrogates: the last hex digit of the offending escape, or the byte that ends the pair.
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      // Invalid UTF-8 in a string: just after its closing quote.
      {"[\"\xC3\x28\"]", "invalid unicode code point at line 1 column 5"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4"},
      // An error inside the string wins over its UTF-8.
      {"\"\xFF\\q\"", "invalid escape at line 1 column 4"},
      // Numbers too large for a double: the end of the number.
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[-1.5e309, 1]", "number out of range at line 1 column 9"},
      // Columns count bytes, lines count LF only.
      {"[\"\xC3\xA9\", x]", "expected value at line 1 column 8"},
      {"[\r\r x]", "expected value at line 1 column 5"},
      {"[\n\n  x]", "expected value at line 3 column 3"},
      {"[\r\n x]", "expected value at line 2 column 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_outcome(c.text), c.error) << "input: " << c.text;
  }
}

TEST(JsonReader, ErrorsAreJsonErrorsWithLineAndColumn) {
  auto parsed = parse_value("[1,\n  @]");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().kind(), AppError::Kind::Json);
  EXPECT_EQ(parsed.error().payload(), "expected value");
  EXPECT_EQ(parsed.error().line(), 2u);
  EXPECT_EQ(parsed.error().column(), 3u);
}

TEST(JsonReader, NumbersAreHeldAsTheirKindAndWrittenInTheDoubleForm) {
  struct Case {
    std::string_view text;
    Value::Type type;
    std::string_view written;
  };
  const Case cases[] = {
      {"0", Value::Type::U64, "0"},
      {"18446744073709551615", Value::Type::U64, "18446744073709551615"},
      {"-1", Value::Type::I64, "-1"},
      {"-9223372036854775808", Value::Type::I64, "-9223372036854775808"},
      {"-0", Value::Type::Double, "-0.0"},
      {"0.0", Value::Type::Double, "0.0"},
      {"-0.0", Value::Type::Double, "-0.0"},
      {"1.0", Value::Type::Double, "1.0"},
      {"1E2", Value::Type::Double, "100.0"},
      {"1e+2", Value::Type::Double, "100.0"},
      {"1e15", Value::Type::Double, "1000000000000000.0"},
      {"1e16", Value::Type::Double, "1e16"},
      {"1.5e16", Value::Type::Double, "1.5e16"},
      {"1e20", Value::Type::Double, "1e20"},
      {"123.456", Value::Type::Double, "123.456"},
      {"0.00001", Value::Type::Double, "0.00001"},
      {"0.000123", Value::Type::Double, "0.000123"},
      {"1e-6", Value::Type::Double, "1e-6"},
      {"1e-7", Value::Type::Double, "1e-7"},
      {"2.5e-10", Value::Type::Double, "2.5e-10"},
      {"1e308", Value::Type::Double, "1e308"},
      {"1.7976931348623157e308", Value::Type::Double, "1.7976931348623157e308"},
      {"5e-324", Value::Type::Double, "5e-324"},
      {"1e-400", Value::Type::Double, "0.0"},
      {"-1e-400", Value::Type::Double, "-0.0"},
      {"0e999999", Value::Type::Double, "0.0"},
      {"0.1", Value::Type::Double, "0.1"},
      {"18446744073709551616", Value::Type::Double, "1.8446744073709552e19"},
      {"-9223372036854775809", Value::Type::Double, "-9.223372036854776e18"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << error_text(parsed.error());
    EXPECT_EQ(parsed->type(), c.type) << c.text;
    EXPECT_EQ(write_value(parsed.value()).view(), c.written) << c.text;
  }
  auto max_u64 = parse_value("18446744073709551615");
  EXPECT_EQ(max_u64->as_u64(), 18446744073709551615u);
  auto min_i64 = parse_value("-9223372036854775808");
  EXPECT_EQ(min_i64->as_i64(), INT64_MIN);
}

TEST(JsonReader, StringsDecodeEscapesAndSurrogatePairs) {
  struct Case {
    std::string_view text;
    std::string_view decoded;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {R"("\u0000")", std::string_view("\0", 1)},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\x7F\"", "\x7F"},
      {R"("a\u0062c")", "abc"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << error_text(parsed.error());
    ASSERT_TRUE(parsed->is_string());
    EXPECT_EQ(parsed->as_string().view(), c.decoded) << c.text;
  }
}

TEST(JsonReader, TreeKeepsKeysSortedByBytesAndTheLastDuplicate) {
  auto parsed = parse_value(R"({"z":1,"\u00e4":2,"a":3,"B":4,"a":5,"z":{"k":[true,null]}})");
  ASSERT_TRUE(parsed.ok());
  const Object& object = parsed->as_object();
  std::vector<std::string> keys;
  for (const auto& member : object.members()) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "z", "\xC3\xA4"}));
  EXPECT_EQ(object.find("a")->as_u64(), 5u);
  ASSERT_NE(object.find("z"), nullptr);
  EXPECT_TRUE(object.find("z")->is_object());
  EXPECT_EQ(write_value(parsed.value()).view(), R"({"B":4,"a":5,"z":{"k":[true,null]},"ä":2})");
}

// Escapes after a long plain run, several escapes, keys with escapes, and a string left open
// after an escape: the text decoded once into its reserved size, or the same error.
TEST(JsonReader, StringsWithEscapesDecodeInOnePieceOrFailAsBefore) {
  const std::string run(300, 'r');
  const std::string text =
      "{\"k\\u0065y\":\"" + run + "\\n" + run + "\\\"\\u00e9\\\\\",\"" + run + "\":\"\\t\"}";
  auto parsed = parse_value(text);
  ASSERT_TRUE(parsed.ok()) << error_text(parsed.error());
  ASSERT_NE(parsed->find("key"), nullptr);
  EXPECT_EQ(parsed->find("key")->as_string().view(), run + "\n" + run + "\"\xC3\xA9\\");
  EXPECT_EQ(parsed->find(run)->as_string().view(), "\t");
  EXPECT_EQ(parse_outcome("[\"ab\\n" + run), "EOF while parsing a string at line 1 column 306");
  EXPECT_EQ(parse_outcome("[\"ab\\n\\"), "EOF while parsing a string at line 1 column 7");
  EXPECT_EQ(parse_outcome("[\"ab\\n\\x\"]"), "invalid escape at line 1 column 8");
}

// Checking a string without keeping it accepts and refuses exactly what reading it does, with
// the same error and position, and stops at the same point.
TEST(JsonReader, CheckingAStringAgreesWithReadingIt) {
  const std::string run(40, 'r');
  const std::string_view cases[] = {R"("plain")",
                                    R"("")",
                                    R"("\"\\\/\b\f\n\r\t")",
                                    R"("\u00e9")",
                                    R"("\ud83d\ude00")",
                                    "\"\xC3\xA9\xE2\x82\xAC\"",
                                    "\"\xC3\"",
                                    "\"\xED\xA0\x80\"",
                                    "\"\xF4\x90\x80\x80\"",
                                    "\"a\x01b\"",
                                    "\"a\nb\"",
                                    R"("\x")",
                                    R"("\u12")",
                                    R"("\u12G4")",
                                    R"("\udc00")",
                                    R"("\ud800")",
                                    R"("\ud800\u0041")",
                                    R"("\ud800x")",
                                    R"("abc)",
                                    R"("ab\)",
                                    "",
                                    "  ",
                                    "5",
                                    "null",
                                    "[1]",
                                    "{}",
                                    "tru",
                                    "@",
                                    " \n \"x\" ,"};
  for (const std::string_view text : cases) {
    const std::string long_text = std::string(text) + " ";
    for (const std::string& input : {std::string(text), long_text}) {
      SCOPED_TRACE(input);
      Reader reading(input);
      SecretText decoded;
      const Result<void> read = reading.read_string(decoded);
      Reader checking(input);
      const Result<void> checked = checking.check_string();
      ASSERT_EQ(read.ok(), checked.ok());
      if (read.ok()) {
        EXPECT_EQ(reading.offset(), checking.offset());
      } else {
        EXPECT_EQ(error_text(read.error()), error_text(checked.error()));
      }
    }
  }
  // Inside a longer text, after a run of plain bytes.
  const std::string text = "[\"" + run + "\\u00e9" + run + "\"]";
  Reader checking(text);
  ASSERT_TRUE(checking.begin_array().ok());
  ASSERT_TRUE(checking.next_element().value());
  ASSERT_TRUE(checking.check_string().ok());
  EXPECT_EQ(checking.offset(), text.size() - 1);
}

// Keys read as views of the text (decoded into the scratch string only when escaped) are the
// same bytes, with the same errors at the same places, as keys read into a string.
TEST(JsonReader, KeyViewsAgreeWithKeysReadIntoAString) {
  const std::string run(40, 'k');
  const std::string cases[] = {R"({"a":1,"bc":2,"":3})",
                               R"({"\u0061b":1,"x\"y":2,"plain":3,"t\\":4})",
                               R"({"\ud83d\ude00":1,"after":2})",
                               "{\"" + run + "\\n" + run + "\":1,\"" + run + "\":2}",
                               "{\"\xC3\xA9\":1}",
                               "{\"bad\xC3\":1}",
                               "{\"ctl\x01\":1}",
                               R"({"\q":1})",
                               R"({"\u12":1})",
                               R"({"\udc00":1})",
                               R"({"a":1,})",
                               R"({"a":1 "b":2})",
                               R"({,"a":1})",
                               R"({1:2})",
                               R"({"unterminated)",
                               R"({"esc\)",
                               R"({"a":1)",
                               "{",
                               "{}",
                               " { \"spaced\" : 1 , \"k\":2 } "};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto keys_of = [&](bool as_views) {
      std::vector<std::string> keys;
      Reader reader(text);
      Result<void> begun = reader.begin_object();
      if (!begun.ok()) return std::pair(keys, error_text(begun.error()));
      std::string scratch;
      std::string copied;
      while (true) {
        std::string_view view;
        Result<bool> more = as_views ? reader.next_key(scratch, view) : reader.next_key(copied);
        if (!more.ok()) return std::pair(keys, error_text(more.error()));
        if (!*more) break;
        keys.emplace_back(as_views ? view : std::string_view(copied));
        Result<void> colon = reader.read_colon();
        if (!colon.ok()) return std::pair(keys, error_text(colon.error()));
        Result<void> skipped = reader.skip_value();
        if (!skipped.ok()) return std::pair(keys, error_text(skipped.error()));
      }
      Result<void> ended = reader.end_object();
      return std::pair(keys, ended.ok() ? "ended at " + std::to_string(reader.offset())
                                        : error_text(ended.error()));
    };
    EXPECT_EQ(keys_of(true), keys_of(false));
  }
  // The escaped key really is decoded, and a plain key views the text itself.
  const std::string text = R"({"\u0061b":1,"cd":2})";
  Reader reader(text);
  ASSERT_TRUE(reader.begin_object().ok());
  std::string scratch;
  std::string_view key;
  ASSERT_TRUE(reader.next_key(scratch, key).value());
  EXPECT_EQ(key, "ab");
  ASSERT_TRUE(reader.read_colon().ok());
  ASSERT_TRUE(reader.skip_value().ok());
  ASSERT_TRUE(reader.next_key(scratch, key).value());
  EXPECT_EQ(key, "cd");
  EXPECT_EQ(key.data(), text.data() + text.find("cd"));
}

// Objects of a few keys and of many, keys out of order and repeated: sorted by bytes, the last
// of each repeated key kept, whichever way the members were sorted.
TEST(JsonReader, ObjectsOfAnySizeAreSortedWithTheLastDuplicate) {
  for (const int keys : {3, 16, 17, 40}) {
    std::string text = "{";
    std::map<std::string, int> expected;
    for (int i = 0; i < 2 * keys; ++i) {
      const std::string key = "k" + std::to_string((i * 7) % keys);
      if (i != 0) text += ',';
      text += "\"" + key + "\":" + std::to_string(i);
      expected[key] = i;
    }
    text += '}';
    auto parsed = parse_value(text);
    ASSERT_TRUE(parsed.ok());
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const auto& member : parsed->as_object().members()) {
      got.emplace_back(member.first, member.second.as_u64());
    }
    const std::vector<std::pair<std::string, std::uint64_t>> want(expected.begin(), expected.end());
    EXPECT_EQ(got, want) << keys;
  }
}

// Keys that share their first eight bytes or end within them, keys that are prefixes of each
// other, NUL bytes and bytes from 0x80: sorted by bytes with the last of each repeated key, in
// objects of a few keys and of more than thirty-two.
TEST(JsonReader, KeysSharingLongPrefixesAreSortedByEveryByte) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      // JSON text, decoded bytes
      {"", ""},
      {"a", "a"},
      {"a\\u0000", std::string("a\0", 2)},
      {"abcdefg", "abcdefg"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefgh\\u0000", std::string("abcdefgh\0", 9)},
      {"abcdefgha", "abcdefgha"},
      {"abcdefghb", "abcdefghb"},
      {"abcdefgi", "abcdefgi"},
      {"abcdefghij", "abcdefghij"},
      {"password", "password"},
      {"passwordChangedAt", "passwordChangedAt"},
      {"passwordChangedAs", "passwordChangedAs"},
      {"\xC3\xA4", "\xC3\xA4"},
      {"\\u007f", "\x7F"},
      {"B", "B"},
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
  };
  for (const int extra : {0, 40}) {
    std::vector<std::pair<std::string, std::string>> all = keys;
    for (int i = 0; i < extra; ++i) {
      const std::string key = "passwordChangedAt" + std::to_string(i * 37 % extra);
      all.emplace_back(key, key);
    }
    std::string text = "{";
    std::map<std::string, std::uint64_t> expected;
    const std::size_t count = all.size();
    for (std::size_t i = 0; i < 2 * count; ++i) {
      const auto& [json, bytes] = all[(i * 5 + 3) % count];
      if (i != 0) text += ',';
      text += "\"" + json + "\":" + std::to_string(i);
      expected[bytes] = i;
    }
    text += '}';
    auto parsed = parse_value(text);
    ASSERT_TRUE(parsed.ok()) << error_text(parsed.error());
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const auto& member : parsed->as_object().members()) {
      got.emplace_back(member.first, member.second.as_u64());
    }
    const std::vector<std::pair<std::string, std::uint64_t>> want(expected.begin(), expected.end());
    EXPECT_EQ(got, want) << extra;
  }
}

// Moving a value carries its content over and leaves null behind; assigning over a container
// or string replaces it.
TEST(JsonReader, MovedValuesCarryTheirContent) {
  auto parsed = parse_value(R"({"s":"secret","a":[1,"x",{"k":-2}],"o":{"n":null},"d":0.5})");
  ASSERT_TRUE(parsed.ok());
  Value tree = std::move(parsed.value());
  Value moved = std::move(tree);
  EXPECT_TRUE(tree.is_null());
  EXPECT_EQ(write_value(moved).view(),
            R"({"a":[1,"x",{"k":-2}],"d":0.5,"o":{"n":null},"s":"secret"})");
  Value& s = moved.as_object().members()[3].second;
  Value taken = std::move(s);
  EXPECT_TRUE(s.is_null());
  EXPECT_EQ(taken.as_string().view(), "secret");
  s = std::move(moved.as_object().members()[0].second);
  EXPECT_TRUE(moved.as_object().members()[0].second.is_null());
  moved.as_object().members()[0].second = Value::i64(-7);
  taken = Value::u64(3);
  EXPECT_EQ(taken.as_u64(), 3u);
  EXPECT_EQ(write_value(moved).view(), R"({"a":-7,"d":0.5,"o":{"n":null},"s":[1,"x",{"k":-2}]})");
}

// Containers as members and as elements, next to scalars, at several depths, with repeated keys
// whose earlier value is a container or a scalar: each value lands under its own key, in key
// order, and the later duplicate wins.
TEST(JsonReader, NestedContainersKeepTheirOwnKeysAndElements) {
  const std::string_view cases[][2] = {
      {R"({"b":[{"y":1,"x":[2,{"q":null}]},3],"a":{"c":"s","b":{}},"b2":[[],[[]]],"a0":-1})",
       R"({"a":{"b":{},"c":"s"},"a0":-1,"b":[{"x":[2,{"q":null}],"y":1},3],"b2":[[],[[]]]})"},
      {R"({"k":{"k":{"k":[{"k":1},{"j":2,"k":{}}]}},"j":"t"})",
       R"({"j":"t","k":{"k":{"k":[{"k":1},{"j":2,"k":{}}]}}})"},
      {R"({"d":[1],"c":2,"d":{"e":[3]},"c":[4,{"c":5}]})", R"({"c":[4,{"c":5}],"d":{"e":[3]}})"},
      {R"({"d":{"x":1},"d":7})", R"({"d":7})"},
      {R"([{"b":1,"a":2},[{"d":[],"c":{}}],{"f":{"h":0,"g":[true]}}])",
       R"([{"a":2,"b":1},[{"c":{},"d":[]}],{"f":{"g":[true],"h":0}}])"},
  };
  for (const auto& [input, written] : cases) {
    auto parsed = parse_value(input);
    ASSERT_TRUE(parsed.ok()) << input << ": " << error_text(parsed.error());
    EXPECT_EQ(write_value(parsed.value()).view(), written) << input;
  }
}

// Every container of a parsed tree gets its exact size: no spare capacity is left behind,
// whatever brackets, commas and escaped quotes the strings around hold.
TEST(JsonReader, TreeContainersHaveExactCapacity) {
  auto parsed = parse_value(
      R"([ "a\"],", [1, 2 ,3], "\\", {"k]": [], "x,": {"y": [[],[0]]}}, [ ], "{[", null ])");
  ASSERT_TRUE(parsed.ok()) << error_text(parsed.error());
  const Array& top = parsed->as_array();
  EXPECT_EQ(top.size(), 7u);
  EXPECT_EQ(top.capacity(), top.size());
  EXPECT_EQ(top[1].as_array().capacity(), 3u);
  const Object& object = top[3].as_object();
  EXPECT_EQ(object.members().capacity(), 2u);
  EXPECT_EQ(object.find("x,")->as_object().find("y")->as_array().capacity(), 2u);
  EXPECT_EQ(top[4].as_array().capacity(), 0u);
  EXPECT_EQ(top[5].as_string().view(), "{[");
  // Repeated keys: the object keeps the later value only.
  auto repeated = parse_value(R"({"a":1,"a":2,"b":3})");
  ASSERT_TRUE(repeated.ok());
  EXPECT_EQ(repeated->as_object().size(), 2u);
  EXPECT_EQ(repeated->find("a")->as_u64(), 2u);
}

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonReader, NestingIsLimitedTo127LevelsAtTheBracketOfLevel128) {
  EXPECT_EQ(parse_outcome(nested_arrays(127)), "accepted");
  EXPECT_EQ(parse_outcome(nested_arrays(128)), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_outcome(objects + "1" + std::string(127, '}')), "accepted");
  // 127 objects of 5 bytes, then the bracket of level 128.
  EXPECT_EQ(parse_outcome(objects + "[1]" + std::string(127, '}')),
            "recursion limit exceeded at line 1 column 636");
  // Far deeper input is refused the same way, without exhausting the stack.
  EXPECT_EQ(parse_outcome(nested_arrays(1'000'000)),
            "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, ValueReadInsideOpenLevelsGetsOnlyTheLevelsLeft) {
  // Three levels already open around the value: it may nest 124 more.
  {
    const std::string text = nested_arrays(124);
    Reader reader(text, 3);
    auto value = reader.read_value();
    EXPECT_TRUE(value.ok());
  }
  {
    const std::string text = nested_arrays(125);
    Reader reader(text, 3);
    auto value = reader.read_value();
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(error_text(value.error()), "recursion limit exceeded at line 1 column 125");
  }
}

TEST(JsonReader, SkipIsIterativeAndChecksGrammarOnly) {
  {
    const std::string deep = nested_arrays(1'000'000);
    Reader reader(deep);
    EXPECT_TRUE(reader.skip_value().ok());
    EXPECT_TRUE(reader.finish().ok());
  }
  {
    std::string deep;
    for (int i = 0; i < 300'000; ++i) deep += "{\"k\":[";
    deep += "1";
    for (int i = 0; i < 300'000; ++i) deep += "]}";
    Reader reader(deep);
    EXPECT_TRUE(reader.skip_value().ok());
    EXPECT_TRUE(reader.finish().ok());
  }
  struct Case {
    std::string_view text;
    std::string_view outcome;
  };
  const Case cases[] = {
      // Not checked when skipping: UTF-8, surrogate pairing, number range.
      {"[\"\xFF\", \"\\udc00\", \"\\ud800x\", 1e400, -0]", "accepted"},
      // Checked: structure, separators, literals, number and string syntax, keys.
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"[nul]", "expected ident at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[\"\\x\"]", "invalid escape at line 1 column 4"},
      {"[\"\\u12g4\"]", "invalid escape at line 1 column 7"},
      {"[\"a\tb\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 4"},
      {"[[[", "EOF while parsing a list at line 1 column 3"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    auto skipped = reader.skip_value();
    std::string outcome = skipped.ok() ? "accepted" : error_text(skipped.error());
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST(JsonReader, PullProtocolReadsKeysAndElementsWithPositions) {
  const std::string_view text = R"( {"categ\u006fryId": [1, "x"], "n": null} )";
  Reader reader(text);
  ASSERT_EQ(reader.peek(), Token::BeginObject);
  ASSERT_TRUE(reader.begin_object().ok());
  EXPECT_EQ(reader.depth(), 1u);
  std::string key;
  auto more = reader.next_key(key);
  ASSERT_TRUE(more.ok() && more.value());
  EXPECT_EQ(key, "categoryId");
  EXPECT_EQ(reader.offset(), 19u);  // just after the key's closing quote
  ASSERT_TRUE(reader.read_colon().ok());
  ASSERT_TRUE(reader.begin_array().ok());
  EXPECT_EQ(reader.depth(), 2u);
  ASSERT_TRUE(reader.next_element().value());
  auto number = reader.read_number();
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(number->kind, Number::Kind::U64);
  EXPECT_EQ(number->u64, 1u);
  ASSERT_TRUE(reader.next_element().value());
  EXPECT_EQ(reader.peek(), Token::String);
  EXPECT_EQ(reader.read_string()->view(), "x");
  EXPECT_FALSE(reader.next_element().value());
  ASSERT_TRUE(reader.end_array().ok());
  ASSERT_TRUE(reader.next_key(key).value());
  EXPECT_EQ(key, "n");
  ASSERT_TRUE(reader.read_colon().ok());
  EXPECT_EQ(reader.peek(), Token::Null);
  ASSERT_TRUE(reader.read_null().ok());
  EXPECT_FALSE(reader.next_key(key).value());
  ASSERT_TRUE(reader.end_object().ok());
  EXPECT_EQ(reader.depth(), 0u);
  EXPECT_EQ(reader.peek(), Token::EndOfInput);
  EXPECT_TRUE(reader.finish().ok());
}

TEST(JsonReader, UnexpectedDescribesWhatWasFoundAtTheRightPoint) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      // A scalar: at its end.
      {"  \"1\"  ", "invalid type: string \"1\", expected u32 at line 1 column 5"},
      {"-1.5", "invalid type: floating point `-1.5`, expected u32 at line 1 column 4"},
      {"null", "invalid type: null, expected u32 at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected u32 at line 1 column 5"},
      {"-7", "invalid type: integer `-7`, expected u32 at line 1 column 2"},
      // An array or object: before its bracket.
      {" \n [1]", "invalid type: sequence, expected u32 at line 2 column 1"},
      {"{}", "invalid type: map, expected u32 at line 1 column 0"},
      // A malformed value reports its own syntax error instead.
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"nulx", "expected ident at line 1 column 4"},
      {"1e999", "number out of range at line 1 column 5"},
      {"]", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    EXPECT_EQ(error_text(reader.unexpected("u32")), c.error) << c.text;
  }
}

TEST(JsonReader, PositionCountsLineFeedsAndBytes) {
  const std::string_view text = "ab\ncd\r\nef";
  EXPECT_EQ(position_after(text, 0).line, 1u);
  EXPECT_EQ(position_after(text, 0).column, 0u);
  EXPECT_EQ(position_after(text, 2).column, 2u);
  EXPECT_EQ(position_after(text, 3).line, 2u);
  EXPECT_EQ(position_after(text, 3).column, 0u);
  EXPECT_EQ(position_after(text, 6).column, 3u);  // CR counts as a byte of the line
  EXPECT_EQ(position_after(text, 9).line, 3u);
  EXPECT_EQ(position_after(text, 9).column, 2u);
}

}  // namespace
}  // namespace kelvora::json
