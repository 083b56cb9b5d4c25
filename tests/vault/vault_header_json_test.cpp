#include "vault/vault_header_json.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::vault {
namespace {

constexpr std::string_view kHeaderText =
    R"({"version":2,"salt":"c2FsdHNhbHRzYWx0c2FsdA==","nonce":"bm9uY2Vub25jZTEy",)"
    R"("memoryKib":65536,"iterations":3,"lanes":4,"requiresKeyfile":true,)"
    R"("createdAt":"2025-03-01T09:30:00.250Z"})";

VaultHeader sample_header() {
  VaultHeader header;
  header.version = 2;
  header.salt = "c2FsdHNhbHRzYWx0c2FsdA==";
  header.nonce = "bm9uY2Vub25jZTEy";
  header.memory_kib = 65536;
  header.iterations = 3;
  header.lanes = 4;
  header.requires_keyfile = true;
  header.created_at = Timestamp{1740821400, 250'000'000};
  return header;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

void expect_error(std::string_view text, std::string_view message, std::uint64_t line,
                  std::uint64_t column) {
  auto header = read_vault_header_json(text);
  ASSERT_FALSE(header.ok()) << text;
  EXPECT_EQ(header.error().kind(), AppError::Kind::Json);
  EXPECT_EQ(header.error().payload(), message) << text;
  EXPECT_EQ(header.error().line(), line) << text;
  EXPECT_EQ(header.error().column(), column) << text;
}

TEST(VaultHeaderJsonTest, WritesCompactlyInFieldOrder) {
  EXPECT_EQ(as_text(write_vault_header_json(sample_header())), kHeaderText);
  VaultHeader plain = sample_header();
  plain.requires_keyfile = false;
  plain.created_at = Timestamp{0, 0};
  plain.memory_kib = 4294967295u;
  EXPECT_EQ(as_text(write_vault_header_json(plain)),
            R"({"version":2,"salt":"c2FsdHNhbHRzYWx0c2FsdA==","nonce":"bm9uY2Vub25jZTEy",)"
            R"("memoryKib":4294967295,"iterations":3,"lanes":4,"requiresKeyfile":false,)"
            R"("createdAt":"1970-01-01T00:00:00Z"})");
}

TEST(VaultHeaderJsonTest, ReadsBothFormsAndSkipsUnknownKeys) {
  auto object = read_vault_header_json(kHeaderText);
  ASSERT_TRUE(object.ok()) << error_text(object.error());
  EXPECT_EQ(*object, sample_header());

  const std::string bytes_text(kHeaderText);
  const std::vector<std::uint8_t> bytes(bytes_text.begin(), bytes_text.end());
  auto from_bytes = read_vault_header_json(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(from_bytes.ok());
  EXPECT_EQ(*from_bytes, sample_header());

  auto reordered = read_vault_header_json(
      " {\"createdAt\":\"2025-03-01T11:30:00.25+02:00\",\"lanes\":4,\"extra\":{\"a\":[1e999]},"
      "\"iterations\":3,\"memoryKib\":65536,\"requiresKeyfile\":true,\r\n\t"
      "\"nonce\":\"bm9uY2Vub25jZTEy\",\"salt\":\"c2FsdHNhbHRzYWx0c2FsdA==\",\"version\":2} ");
  ASSERT_TRUE(reordered.ok()) << error_text(reordered.error());
  EXPECT_EQ(*reordered, sample_header());

  auto array = read_vault_header_json(
      R"([1,"c2FsdHNhbHRzYWx0c2FsdA==","bm9uY2Vub25jZTEy",65536,3,4,true,"2025-03-01T09:30:00.250Z"])");
  ASSERT_TRUE(array.ok()) << error_text(array.error());
  VaultHeader version_one = sample_header();
  version_one.version = 1;
  EXPECT_EQ(*array, version_one);
  // A version-1 header is written back as it is held; the encoder sets 2.
  EXPECT_EQ(as_text(write_vault_header_json(*array)).substr(0, 12), R"({"version":1)");
}

TEST(VaultHeaderJsonTest, WorkedExamples) {
  expect_error(R"({"version":2})", "missing field `salt`", 1, 13);
  expect_error(R"("hdr")", "invalid type: string \"hdr\", expected struct VaultHeader", 1, 5);
  expect_error(R"({"version":256,"salt":""})", "invalid value: integer `256`, expected u8", 1, 14);
  expect_error("", "EOF while parsing a value", 1, 0);
}

TEST(VaultHeaderJsonTest, RefusesEveryMalformedField) {
  const std::string array_prefix =
      R"([2,"c2FsdHNhbHRzYWx0c2FsdA==","bm9uY2Vub25jZTEy",65536,3,4,true)";
  expect_error(array_prefix + "]", "invalid length 7, expected struct VaultHeader with 8 elements",
               1, array_prefix.size() + 1);
  expect_error("[]", "invalid length 0, expected struct VaultHeader with 8 elements", 1, 2);
  expect_error(array_prefix + R"(,"2025-03-01T09:30:00Z",1])", "trailing characters", 1,
               array_prefix.size() + 25);
  expect_error(array_prefix + R"(,"2025-03-01T09:30:00Z",])", "trailing comma", 1,
               array_prefix.size() + 25);
  expect_error(std::string(kHeaderText) + "\n{}", "trailing characters", 2, 1);

  const std::pair<std::string, std::string_view> fields[] = {
      {R"("version":-1)", "invalid value: integer `-1`, expected u8"},
      {R"("version":1.5)", "invalid type: floating point `1.5`, expected u8"},
      {R"("version":"2")", "invalid type: string \"2\", expected u8"},
      {R"("salt":null)", "invalid type: null, expected a string"},
      {R"("nonce":5)", "invalid type: integer `5`, expected a string"},
      {R"("memoryKib":4294967296)", "invalid value: integer `4294967296`, expected u32"},
      {R"("iterations":3.0)", "invalid type: floating point `3.0`, expected u32"},
      {R"("lanes":false)", "invalid type: boolean `false`, expected u32"},
      {R"("requiresKeyfile":"true")", "invalid type: string \"true\", expected a boolean"},
      {R"("requiresKeyfile":1)", "invalid type: integer `1`, expected a boolean"},
      {R"("createdAt":"2025-02-30T00:00:00Z")", "input is out of range"},
      {R"("createdAt":"2025-03-01")", "premature end of input"},
      {R"("createdAt":1)",
       "invalid type: integer `1`, expected an RFC 3339 formatted date and time string"},
  };
  for (const auto& [field, message] : fields) {
    // The bad field goes first, so it is read before anything could be missing.
    const std::string text = "{" + field + "," + std::string(kHeaderText.substr(1));
    auto header = read_vault_header_json(text);
    ASSERT_FALSE(header.ok()) << field;
    EXPECT_EQ(header.error().payload(), message) << field;
    EXPECT_EQ(header.error().column(), field.size() + 1) << field;
  }
  // A found array is reported before its bracket: just after the colon.
  expect_error(R"({"nonce":[]})", "invalid type: sequence, expected a string", 1, 9);
  const std::string twice = std::string(R"({"lanes":4,)") + std::string(kHeaderText.substr(1));
  expect_error(twice, "duplicate field `lanes`", 1, twice.find("\"lanes\"", 5) + 7);
}

}  // namespace
}  // namespace kelvora::vault
