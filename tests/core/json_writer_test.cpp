#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/tree.h"
#include "core/json/writer.h"

namespace kelvora::json {
namespace {

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters) {
  constexpr char kRaw[] = "a\"b\\c/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9\xF0\x9F\x98\x80\0z";
  const std::string_view raw(kRaw, sizeof kRaw - 1);
  SecretText out;
  append_escaped_string(raw, out);
  EXPECT_EQ(out.view(), std::string_view("\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9"
                                         "\xF0\x9F\x98\x80\\u0000z\""));
  // Read back, the text is unchanged.
  auto again = parse_value(out.view());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->as_string().view(), raw);
}

// The escape form of one byte, or the byte itself.
std::string escaped_byte(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (c < 0x20) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
  }
  return std::string(1, static_cast<char>(c));
}

// Clean text is passed over eight bytes at a time: every byte value at every place of a word,
// of the tail after the last whole word, and next to a byte just above or below a special one
// comes out as the byte-by-byte form.
TEST(JsonWriter, EveryByteAtEveryPlaceIsEscapedAsOnItsOwn) {
  for (const char fill : {'a', '!', ']', '\x80', '\x1f', ' '}) {
    for (std::size_t length = 1; length <= 17; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (int value = 0; value < 256; ++value) {
          std::string raw(length, fill);
          raw[at] = static_cast<char>(value);
          std::string expected = "\"";
          for (const char c : raw) expected += escaped_byte(static_cast<unsigned char>(c));
          expected += '"';
          SecretText out;
          append_escaped_string(raw, out);
          ASSERT_EQ(out.view(), expected)
              << "length " << length << " at " << at << " byte " << value;
        }
      }
    }
  }
}

TEST(JsonWriter, ReadEscapesComeOutInTheWriterForm) {
  auto parsed = parse_value(R"(["\/", "\u00e9", "\u007f", "\u001F", "\ud83d\ude00"])");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(write_value(parsed.value()).view(),
            "[\"/\",\"\xC3\xA9\",\"\x7F\",\"\\u001f\",\"\xF0\x9F\x98\x80\"]");
}

TEST(JsonWriter, DoublesUseTheShortestRoundTripForm) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.0, "-2.0"},
      {0.1, "0.1"},
      {100.0, "100.0"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {1.25e17, "1.25e17"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {-9223372036854775809.0, "-9.223372036854776e18"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text) << c.text;
    // The written form reads back as the same double.
    auto parsed = parse_value(format_double(c.value));
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed->type(), Value::Type::Double) << c.text;
    EXPECT_EQ(std::signbit(parsed->as_double()), std::signbit(c.value)) << c.text;
    EXPECT_EQ(parsed->as_double(), c.value) << c.text;
  }
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_double(std::nan("")), "null");
}

TEST(JsonWriter, StreamingCompactLayout) {
  Writer writer;
  writer.begin_object();
  writer.key("schemaVersion");
  writer.u64(1);
  writer.key("list");
  writer.begin_array();
  writer.i64(-5);
  writer.number(2.5);
  writer.boolean(true);
  writer.boolean(false);
  writer.null();
  writer.string(std::string_view("x"));
  writer.begin_array();
  writer.end_array();
  writer.begin_object();
  writer.end_object();
  writer.written_value(R"({"a":[1]})");
  writer.end_array();
  writer.key("k\"ey");
  writer.string(SecretText("v"));
  writer.key("written");
  writer.written_value("null");
  writer.end_object();
  EXPECT_EQ(writer.text().view(),
            R"({"schemaVersion":1,"list":[-5,2.5,true,false,null,"x",[],{},{"a":[1]}],"k\"ey":"v",)"
            R"("written":null})");
}

// The unescaped forms place commas, colons and indents as the escaping ones do.
TEST(JsonWriter, PlainKeysAndStringsWriteWhatTheEscapingFormsWrite) {
  for (const Layout layout : {Layout::Compact, Layout::Indented}) {
    Writer escaping(layout);
    Writer plain(layout);
    escaping.begin_object();
    plain.begin_object();
    escaping.key("id");
    plain.plain_key("id");
    escaping.string(std::string_view("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    plain.plain_string("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    escaping.key("times");
    plain.plain_key("times");
    escaping.begin_array();
    plain.begin_array();
    for (const std::string_view time : {"2025-03-01T09:30:00Z", "2025-03-01T09:30:00.250Z"}) {
      escaping.string(time);
      plain.plain_string(time);
    }
    escaping.end_array();
    plain.end_array();
    escaping.key("n");
    plain.plain_key("n");
    escaping.u64(1);
    plain.u64(1);
    escaping.end_object();
    plain.end_object();
    EXPECT_EQ(plain.text().view(), escaping.text().view());
  }
  Writer plain(Layout::Indented);
  plain.begin_object();
  plain.plain_key("a");
  plain.plain_string("b");
  plain.end_object();
  EXPECT_EQ(plain.text().view(), "{\n  \"a\": \"b\"\n}");
}

TEST(JsonWriter, IndentedLayoutUsesTwoSpacesAndNoFinalLineEnd) {
  auto parsed =
      parse_value(R"({"schemaVersion":1,"categories":[{"id":"a","name":"Work"}],"entries":[],)"
                  R"("extensions":{"namespaces":{}},"n":[1,[2,{}]]})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(write_value(parsed.value(), Layout::Indented).view(),
            "{\n"
            "  \"categories\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"name\": \"Work\"\n"
            "    }\n"
            "  ],\n"
            "  \"entries\": [],\n"
            "  \"extensions\": {\n"
            "    \"namespaces\": {}\n"
            "  },\n"
            "  \"n\": [\n"
            "    1,\n"
            "    [\n"
            "      2,\n"
            "      {}\n"
            "    ]\n"
            "  ],\n"
            "  \"schemaVersion\": 1\n"
            "}");
  EXPECT_EQ(write_value(Value::array(), Layout::Indented).view(), "[]");
  EXPECT_EQ(write_value(Value::string("s"), Layout::Indented).view(), "\"s\"");
}

TEST(JsonWriter, TreeRoundTripKeepsValuesAndSortsKeys) {
  const std::string_view text =
      R"({"z":[1,-2,3.5,"s",null,true,{"b":{},"a":[]}],"a":"\u0000","":0,"B":-0.0})";
  auto parsed = parse_value(text);
  ASSERT_TRUE(parsed.ok());
  const SecretText written = write_value(parsed.value());
  EXPECT_EQ(written.view(),
            R"({"":0,"B":-0.0,"a":"\u0000","z":[1,-2,3.5,"s",null,true,{"a":[],"b":{}}]})");
  auto again = parse_value(written.view());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(write_value(again.value()).view(), written.view());
  // A clone writes the same, and wiping it leaves the original alone.
  Value copy = parsed->clone();
  EXPECT_EQ(write_value(copy).view(), written.view());
  copy.wipe_strings();
  EXPECT_EQ(write_value(copy).view(),
            R"({"":0,"B":-0.0,"a":"","z":[1,-2,3.5,"",null,true,{"a":[],"b":{}}]})");
  EXPECT_EQ(write_value(parsed.value()).view(), written.view());
}

TEST(JsonValue, ObjectKeepsKeyByteOrderAndReplacesDuplicates) {
  Object object;
  object.insert_or_assign("b", Value::u64(1));
  object.insert_or_assign("\xC3\xA4", Value::u64(2));
  object.insert_or_assign("B", Value::u64(3));
  object.insert_or_assign("a", Value::u64(4));
  object.insert_or_assign("b", Value::u64(5));
  ASSERT_EQ(object.size(), 4u);
  EXPECT_EQ(object.members()[0].first, "B");
  EXPECT_EQ(object.members()[1].first, "a");
  EXPECT_EQ(object.members()[2].first, "b");
  EXPECT_EQ(object.members()[2].second.as_u64(), 5u);
  EXPECT_EQ(object.members()[3].first, "\xC3\xA4");
  EXPECT_EQ(object.find("a")->as_u64(), 4u);
  EXPECT_EQ(object.find("c"), nullptr);

  std::vector<Object::Member> members;
  members.emplace_back("y", Value::u64(1));
  members.emplace_back("x", Value::u64(2));
  members.emplace_back("y", Value::u64(3));
  members.emplace_back("x", Value::u64(4));
  members.emplace_back("w", Value::u64(5));
  Object unordered;
  unordered.assign_unordered(std::move(members));
  ASSERT_EQ(unordered.size(), 3u);
  EXPECT_EQ(unordered.members()[0].first, "w");
  EXPECT_EQ(unordered.find("x")->as_u64(), 4u);
  EXPECT_EQ(unordered.find("y")->as_u64(), 3u);
}

}  // namespace
}  // namespace kelvora::json
