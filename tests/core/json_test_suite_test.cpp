// The public JSON parsing test suite: every y_ file must parse, every n_ file must be refused
// (by the tree parse and by the skip of an unknown value), and each i_ file has the outcome
// chosen for it below.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/reader.h"
#include "core/json/tree.h"
#include "core/json/writer.h"
#include "test_paths.h"

namespace kelvora::json {
namespace {

struct SuiteFile {
  std::string name;
  std::string text;
};

std::vector<SuiteFile> suite_files(char prefix) {
  std::vector<SuiteFile> files;
  const auto root = kelvora::testing::testdata_set("json-test-suite");
  if (!root) return files;
  const auto dir = *root / "test_parsing";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 2 || name[0] != prefix || name[1] != '_') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files.push_back({name, content.str()});
  }
  std::sort(files.begin(), files.end(),
            [](const SuiteFile& a, const SuiteFile& b) { return a.name < b.name; });
  return files;
}

std::string outcome(const Result<Value>& result) {
  return result.ok() ? "accepted" : error_text(result.error());
}

std::string skip_outcome(std::string_view text) {
  Reader reader(text);
  auto skipped = reader.skip_value();
  if (!skipped.ok()) return error_text(skipped.error());
  auto finished = reader.finish();
  return finished.ok() ? "accepted" : error_text(finished.error());
}

#define SKIP_WITHOUT_SUITE(files)                                                 \
  if ((files).empty()) {                                                          \
    GTEST_SKIP() << "json-test-suite not found (set KELVORA_TESTDATA or provide " \
                    "../shared/testdata/json-test-suite)";                        \
  }

TEST(JsonTestSuite, AcceptsEveryValidFileAndWritesItBackUnchangedInMeaning) {
  const auto files = suite_files('y');
  SKIP_WITHOUT_SUITE(files);
  EXPECT_GE(files.size(), 90u);
  for (const auto& file : files) {
    auto parsed = parse_value(file.text);
    ASSERT_TRUE(parsed.ok()) << file.name << ": " << outcome(parsed);
    EXPECT_EQ(skip_outcome(file.text), "accepted") << file.name;
    // Written and read again, the tree writes the same text.
    const SecretText written = write_value(parsed.value());
    auto again = parse_value(written.view());
    ASSERT_TRUE(again.ok()) << file.name << ": " << written.view();
    EXPECT_EQ(write_value(again.value()).view(), written.view()) << file.name;
  }
}

TEST(JsonTestSuite, RefusesEveryInvalidFileInTreeParseAndSkip) {
  const auto files = suite_files('n');
  SKIP_WITHOUT_SUITE(files);
  EXPECT_GE(files.size(), 180u);
  for (const auto& file : files) {
    auto parsed = parse_value(file.text);
    EXPECT_FALSE(parsed.ok()) << file.name;
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error().kind(), AppError::Kind::Json) << file.name;
      EXPECT_NE(parsed.error().line(), 0u) << file.name;
    }
    EXPECT_NE(skip_outcome(file.text), "accepted") << file.name;
  }
}

// The outcome chosen for every implementation-defined file: numbers that overflow a double are
// refused, underflow reads as zero, integers beyond 64 bits become doubles; lone or broken
// surrogate escapes, invalid UTF-8, UTF-16 and a byte order mark are refused; nesting beyond
// 127 levels is refused. A skipped value checks grammar only, so it passes the number and
// UTF-8 cases.
TEST(JsonTestSuite, ImplementationDefinedFilesHaveTheirChosenOutcome) {
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      // file: {tree parse, skip}
      {"i_number_double_huge_neg_exp.json", {"accepted", "accepted"}},
      {"i_number_huge_exp.json", {"number out of range at line 1 column 136", "accepted"}},
      {"i_number_neg_int_huge_exp.json", {"number out of range at line 1 column 9", "accepted"}},
      {"i_number_pos_double_huge_exp.json",
       {"number out of range at line 1 column 10", "accepted"}},
      {"i_number_real_neg_overflow.json", {"number out of range at line 1 column 15", "accepted"}},
      {"i_number_real_pos_overflow.json", {"number out of range at line 1 column 14", "accepted"}},
      {"i_number_real_underflow.json", {"accepted", "accepted"}},
      {"i_number_too_big_neg_int.json", {"accepted", "accepted"}},
      {"i_number_too_big_pos_int.json", {"accepted", "accepted"}},
      {"i_number_very_big_negative_int.json", {"accepted", "accepted"}},
      {"i_object_key_lone_2nd_surrogate.json",
       {"lone leading surrogate in hex escape at line 1 column 8", "accepted"}},
      {"i_string_1st_surrogate_but_2nd_missing.json",
       {"unexpected end of hex escape at line 1 column 9", "accepted"}},
      {"i_string_1st_valid_surrogate_2nd_invalid.json",
       {"lone leading surrogate in hex escape at line 1 column 14", "accepted"}},
      {"i_string_UTF-16LE_with_BOM.json",
       {"expected value at line 1 column 1", "expected value at line 1 column 1"}},
      {"i_string_UTF-8_invalid_sequence.json",
       {"invalid unicode code point at line 1 column 9", "accepted"}},
      {"i_string_UTF8_surrogate_U+D800.json",
       {"invalid unicode code point at line 1 column 6", "accepted"}},
      {"i_string_incomplete_surrogate_and_escape_valid.json",
       {"unexpected end of hex escape at line 1 column 10", "accepted"}},
      {"i_string_incomplete_surrogate_pair.json",
       {"lone leading surrogate in hex escape at line 1 column 8", "accepted"}},
      {"i_string_incomplete_surrogates_escape_valid.json",
       {"lone leading surrogate in hex escape at line 1 column 14", "accepted"}},
      {"i_string_invalid_lonely_surrogate.json",
       {"unexpected end of hex escape at line 1 column 9", "accepted"}},
      {"i_string_invalid_surrogate.json",
       {"unexpected end of hex escape at line 1 column 9", "accepted"}},
      {"i_string_invalid_utf-8.json",
       {"invalid unicode code point at line 1 column 4", "accepted"}},
      {"i_string_inverted_surrogates_U+1D11E.json",
       {"lone leading surrogate in hex escape at line 1 column 8", "accepted"}},
      {"i_string_iso_latin_1.json", {"invalid unicode code point at line 1 column 4", "accepted"}},
      {"i_string_lone_second_surrogate.json",
       {"lone leading surrogate in hex escape at line 1 column 8", "accepted"}},
      {"i_string_lone_utf8_continuation_byte.json",
       {"invalid unicode code point at line 1 column 4", "accepted"}},
      {"i_string_not_in_unicode_range.json",
       {"invalid unicode code point at line 1 column 7", "accepted"}},
      {"i_string_overlong_sequence_2_bytes.json",
       {"invalid unicode code point at line 1 column 5", "accepted"}},
      {"i_string_overlong_sequence_6_bytes.json",
       {"invalid unicode code point at line 1 column 9", "accepted"}},
      {"i_string_overlong_sequence_6_bytes_null.json",
       {"invalid unicode code point at line 1 column 9", "accepted"}},
      {"i_string_truncated-utf-8.json",
       {"invalid unicode code point at line 1 column 5", "accepted"}},
      {"i_string_utf16BE_no_BOM.json",
       {"expected value at line 1 column 1", "expected value at line 1 column 1"}},
      {"i_string_utf16LE_no_BOM.json",
       {"expected value at line 1 column 2", "expected value at line 1 column 2"}},
      {"i_structure_500_nested_arrays.json",
       {"recursion limit exceeded at line 1 column 128", "accepted"}},
      {"i_structure_UTF-8_BOM_empty_object.json",
       {"expected value at line 1 column 1", "expected value at line 1 column 1"}},
  };
  const auto files = suite_files('i');
  SKIP_WITHOUT_SUITE(files);
  std::size_t checked = 0;
  for (const auto& file : files) {
    const auto it = expected.find(file.name);
    if (it == expected.end()) {
      ADD_FAILURE() << "no decision recorded for " << file.name;
      continue;
    }
    EXPECT_EQ(outcome(parse_value(file.text)), it->second.first) << file.name;
    EXPECT_EQ(skip_outcome(file.text), it->second.second) << file.name;
    ++checked;
  }
  EXPECT_EQ(checked, expected.size());
}

TEST(JsonTestSuite, ImplementationDefinedNumbersReadAsChosen) {
  // Underflow reads as zero of the right sign; integers beyond 64 bits become doubles.
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      {"[123.456e-789]", "[0.0]"},
      {"[-123.456e-789]", "[-0.0]"},
      {"[-1e-400]", "[-0.0]"},
      {"[100000000000000000000]", "[1e20]"},
      {"[-123123123123123123123123123123]", "[-1.2312312312312312e29]"},
      {"[-237462374673276894279832749832423479823246327846]", "[-2.374623746732769e47]"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(write_value(parsed.value()).view(), c.written) << c.text;
  }
}

}  // namespace
}  // namespace kelvora::json
