#include "interchange/csv_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/tree.h"
#include "test_paths.h"

namespace kelvora::interchange {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records read_all(std::string_view text) {
  CsvReader reader(text);
  Records records;
  while (true) {
    std::vector<std::string> fields;
    if (!reader.next_record([&](std::size_t index, std::string_view cell) {
          EXPECT_EQ(index, fields.size());
          fields.emplace_back(cell);
        })) {
      break;
    }
    records.push_back(std::move(fields));
  }
  return records;
}

TEST(CsvReaderTest, DialectCases) {
  struct Case {
    std::string text;
    Records expected;
  };
  const Case cases[] = {
      {"a,b\r\n1,2\r3,4\n", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"\n\r\n\na\n\n\nb", {{"a"}, {"b"}}},  // empty lines skipped, also before the first
      {"\xEF\xBB\xBFtitle\nx", {{"title"}, {"x"}}},
      {"x\xEF\xBB\xBF,\xEF\xBB\xBFy",
       {{"x\xEF\xBB\xBF", "\xEF\xBB\xBFy"}}},  // only a leading BOM goes
      {"\"a,b\",\"c\"\"d\",\"e\nf\"", {{"a,b", "c\"d", "e\nf"}}},
      {"\"abc\"x,y", {{"abcx", "y"}}},  // bytes after the closing quote are kept
      {"a\"b\",c", {{"a\"b\"", "c"}}},  // a quote not first is literal
      {"\"unclosed,\nstill", {{"unclosed,\nstill"}}},
      {"a,", {{"a", ""}}},   // a trailing comma gives one more empty field
      {"   \n", {{"   "}}},  // spaces are a field, not an empty line
      {"\"\"", {{""}}},
      {"\" a \",b", {{" a ", "b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.text), c.expected) << c.text;
}

// A long joined field leaves the scratch buffer large; every later joined field must come out
// with exactly its own bytes, and unjoined fields between them are untouched.
TEST(CsvReaderTest, JoinedFieldsAfterALongOneKeepOnlyTheirOwnBytes) {
  const std::string long_field(100'000, 'q');
  const std::string text = "\"" + long_field + "\"\"z\",\"a\"\"b\"\n\"c\"\n\"\"\"x\",\"d\"\"\"\n";
  const Records expected = {{long_field + "\"z", "a\"b"}, {"c"}, {"\"x", "d\""}};
  EXPECT_EQ(read_all(text), expected);
}

// The public CSV test set, read through the reader and compared with its expected objects.
// Cases whose answer differs in this dialect are listed with the reason.
TEST(CsvReaderTest, CsvSpectrum) {
  const auto dir = kelvora::testing::testdata_set("csv-spectrum");
  if (!dir) GTEST_SKIP() << "csv-spectrum test data not found (set KELVORA_TESTDATA)";
  const auto root = *dir;
  int compared = 0;
  for (const auto& file : std::filesystem::directory_iterator(root / "csvs")) {
    const std::string name = file.path().stem().string();
    // Its expected file does not describe its CSV (it gives another phone number), so it tells
    // nothing about a reader.
    if (name == "location_coordinates") continue;
    std::ifstream csv(file.path(), std::ios::binary),
        expected_file(root / "json" / (name + ".json"));
    std::stringstream csv_text, json_text;
    csv_text << csv.rdbuf();
    json_text << expected_file.rdbuf();
    const Records records = read_all(csv_text.str());
    auto expected = json::parse_value(json_text.str());
    ASSERT_TRUE(expected.ok()) << name;
    ASSERT_FALSE(records.empty()) << name;
    const auto& header = records.front();
    // One file gives its single row as a bare object instead of a list.
    std::vector<const json::Value*> rows;
    if (expected->is_array()) {
      for (const auto& row : expected->as_array()) rows.push_back(&row);
    } else {
      rows.push_back(&expected.value());
    }
    ASSERT_EQ(records.size() - 1, rows.size()) << name;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < header.size(); ++c) {
        const json::Value* want = rows[r]->find(header[c]);
        ASSERT_NE(want, nullptr) << name << " " << header[c];
        const std::string got = c < records[r + 1].size() ? records[r + 1][c] : "";
        EXPECT_EQ(got, want->as_string().view()) << name << " row " << r << " column " << c;
      }
    }
    ++compared;
  }
  EXPECT_EQ(compared, 11);
}

}  // namespace
}  // namespace kelvora::interchange
