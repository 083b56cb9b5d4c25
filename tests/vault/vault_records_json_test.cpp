#include "vault/vault_records_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/json/writer.h"
#include "freed_memory_probe.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCat = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr std::string_view kEnt = "0f8fad5b-d9cb-469f-a165-70867728950e";

// An entry as an object with the nine required keys, `extra` inserted before the closing brace.
std::string entry_object(std::string_view extra = "") {
  return std::string(R"({"id":")") + std::string(kEnt) +
         R"(","title":"T","username":"u","password":"p","url":"w","notes":"n","categoryId":")" +
         std::string(kCat) + R"(","totpSecret":"","updatedAt":"2025-03-01T09:30:00Z")" +
         std::string(extra) + "}";
}

std::string vault_with_entry(const std::string& entry) {
  return std::string(R"({"categories":[{"id":")") + std::string(kCat) +
         R"(","name":"Bankai"}],"entries":[)" + entry + "]}";
}

std::string compact(const VaultData& data) {
  return std::string(write_vault_data_json(data, json::Layout::Compact).view());
}

void expect_error(std::string_view text, std::string_view message, std::uint64_t line,
                  std::uint64_t column) {
  auto data = read_vault_data_json(text);
  ASSERT_FALSE(data.ok()) << text;
  EXPECT_EQ(data.error().kind(), AppError::Kind::Json) << text;
  EXPECT_EQ(data.error().payload(), message) << text;
  EXPECT_EQ(data.error().line(), line) << text;
  EXPECT_EQ(data.error().column(), column) << text;
}

VaultData read_ok(std::string_view text) {
  auto data = read_vault_data_json(text);
  EXPECT_TRUE(data.ok()) << text << "\n" << (data.ok() ? "" : error_text(data.error()));
  if (!data.ok()) return {};
  return std::move(data).value();
}

TEST(VaultRecordsJsonTest, WorkedExamplesGiveTheirMessageAndPosition) {
  expect_error("[1,[],[],{},5]", "trailing characters", 1, 13);
  expect_error("[1,[],[],{},]", "trailing comma", 1, 13);
  expect_error(R"({"categories":[],"entries":[]} x)", "trailing characters", 1, 32);
  expect_error(R"({"categories":[],"entries":[],"categories":[]})", "duplicate field `categories`",
               1, 42);
  expect_error(R"({"schemaVersion":-1,"categories":[],"entries":[]})",
               "invalid value: integer `-1`, expected u32", 1, 19);
  expect_error(R"({"schemaVersion":4294967296,"categories":[],"entries":[]})",
               "invalid value: integer `4294967296`, expected u32", 1, 27);
  expect_error(R"({"schemaVersion":"1","categories":[],"entries":[]})",
               "invalid type: string \"1\", expected u32", 1, 20);
  expect_error(R"({"categories":{},"entries":[]})", "invalid type: map, expected a sequence", 1,
               14);
  expect_error(" {\"categories\":[],\n\"entries\":5}",
               "invalid type: integer `5`, expected a sequence", 2, 11);

  // An entry array of 8 elements fails after its closing bracket.
  const std::string short_entry = std::string("[\"") + std::string(kEnt) +
                                  R"(","T","u","p","w","n",")" + std::string(kCat) + R"(",""])";
  const std::string text = vault_with_entry(short_entry);
  const std::size_t after_bracket = text.find(short_entry) + short_entry.size();
  expect_error(text, "invalid length 8, expected struct Entry with 11 elements", 1, after_bracket);
}

TEST(VaultRecordsJsonTest, VaultDataArrayForm) {
  expect_error("[]", "invalid length 1, expected struct VaultData with 4 elements", 1, 2);
  expect_error("[1]", "invalid length 1, expected struct VaultData with 4 elements", 1, 3);
  expect_error("[1,[]]", "invalid length 2, expected struct VaultData with 4 elements", 1, 6);
  expect_error("[[],[]]", "invalid type: sequence, expected u32", 1, 1);
  expect_error("[null,[],[]]", "invalid type: null, expected u32", 1, 5);
  expect_error("[1,[],[],null]", "invalid type: null, expected struct ExtensionEnvelope", 1, 13);
  expect_error("5", "invalid type: integer `5`, expected struct VaultData", 1, 1);
  expect_error("", "EOF while parsing a value", 1, 0);

  VaultData three = read_ok("[7,[],[]]");
  EXPECT_EQ(three.schema_version, 7u);
  EXPECT_TRUE(three.extensions.namespaces.empty());
  VaultData four =
      read_ok(R"([1,[[")" + std::string(kCat) + R"(","Darbas"]],[],[2,{"b":[3,{"x":1}]}]])");
  ASSERT_EQ(four.categories.size(), 1u);
  EXPECT_EQ(four.categories[0].name.view(), "Darbas");
  EXPECT_EQ(four.extensions.schema_version, 2u);
  ASSERT_EQ(four.extensions.namespaces.size(), 1u);
  EXPECT_EQ(four.extensions.namespaces[0].first, "b");
  EXPECT_EQ(four.extensions.namespaces[0].second.schema_version, 3u);
}

TEST(VaultRecordsJsonTest, ObjectFormInAnyOrderWithDefaultsAndUnknownKeysSkipped) {
  const std::string text = std::string(R"( {"entries":[],"unknown":{"deep":[1,2,{"x":null}]},)") +
                           R"("categories":[{"name":"A","id":")" + std::string(kCat) +
                           "\",\"more\":1e400}]}\n";
  VaultData data = read_ok(text);
  EXPECT_EQ(data.schema_version, 1u);
  EXPECT_EQ(data.extensions.schema_version, 1u);
  EXPECT_TRUE(data.entries.empty());
  ASSERT_EQ(data.categories.size(), 1u);
  EXPECT_EQ(data.categories[0].id.to_string(), kCat);
  EXPECT_EQ(compact(data), std::string(R"({"schemaVersion":1,"categories":[{"id":")") +
                               std::string(kCat) + R"(","name":"A"}],"entries":[]})");

  expect_error(R"({"categories":[]})", "missing field `entries`", 1, 17);
  expect_error("{}", "missing field `categories`", 1, 2);
  expect_error(R"({"categories":[],"entries":[],"schemaVersion":1,"schemaVersion":1})",
               "duplicate field `schemaVersion`", 1, 63);
  // Keys are compared by their decoded text.
  expect_error(R"({"categories":[],"entri\u0065s":[],"entries":[]})", "duplicate field `entries`",
               1, 44);
}

TEST(VaultRecordsJsonTest, SchemaVersionValues) {
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"\"1\"", "invalid type: string \"1\", expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
  };
  for (const auto& [value, message] : refused) {
    const std::string text = std::string(R"({"schemaVersion":)") + std::string(value) +
                             R"(,"categories":[],"entries":[]})";
    auto data = read_vault_data_json(text);
    ASSERT_FALSE(data.ok()) << value;
    EXPECT_EQ(data.error().payload(), message);
  }
  EXPECT_EQ(read_ok(R"({"schemaVersion":0,"categories":[],"entries":[]})").schema_version, 0u);
  EXPECT_EQ(read_ok(R"({"schemaVersion":4294967295,"categories":[],"entries":[]})").schema_version,
            4294967295u);
}

TEST(VaultRecordsJsonTest, PasswordChangedAtMissingOrNullIsNone) {
  for (const std::string_view extra : {"", R"(,"passwordChangedAt":null)"}) {
    VaultData data = read_ok(vault_with_entry(entry_object(extra)));
    ASSERT_EQ(data.entries.size(), 1u);
    EXPECT_FALSE(data.entries[0].password_changed_at.has_value());
    EXPECT_EQ(compact(data).find("passwordChangedAt"), std::string::npos);
  }
  VaultData set = read_ok(
      vault_with_entry(entry_object(R"(,"passwordChangedAt":"2025-03-01T11:30:00.250+02:00")")));
  ASSERT_TRUE(set.entries[0].password_changed_at.has_value());
  EXPECT_NE(
      compact(set).find(
          R"("updatedAt":"2025-03-01T09:30:00Z","passwordChangedAt":"2025-03-01T09:30:00.250Z"})"),
      std::string::npos);
  // null is none only for passwordChangedAt.
  const std::string null_time = entry_object();
  std::string bad = null_time;
  bad.replace(bad.find(R"("2025-03-01T09:30:00Z")"), 22, "null");
  auto refused = read_vault_data_json(vault_with_entry(bad));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().payload(),
            "invalid type: null, expected an RFC 3339 formatted date and time string");
}

TEST(VaultRecordsJsonTest, EntryArrayLengths) {
  std::string nine = std::string("[\"") + std::string(kEnt) + R"(","T","u","p","w","n",")" +
                     std::string(kCat) + R"(","","2025-03-01T09:30:00Z")";
  VaultData data = read_ok(vault_with_entry(nine + "]"));
  ASSERT_EQ(data.entries.size(), 1u);
  EXPECT_FALSE(data.entries[0].password_changed_at.has_value());
  EXPECT_TRUE(data.entries[0].extensions.namespaces.empty());
  EXPECT_EQ(data.entries[0].title.view(), "T");

  VaultData ten = read_ok(vault_with_entry(nine + ",null]"));
  EXPECT_FALSE(ten.entries[0].password_changed_at.has_value());
  VaultData eleven = read_ok(
      vault_with_entry(nine + R"(,"2024-01-01T00:00:00Z",{"namespaces":{"a":{"data":1}}}])"));
  EXPECT_TRUE(eleven.entries[0].password_changed_at.has_value());
  EXPECT_EQ(eleven.entries[0].extensions.namespaces.size(), 1u);

  const std::string twelve_text = vault_with_entry(nine + R"(,null,{},5])");
  auto twelve = read_vault_data_json(twelve_text);
  ASSERT_FALSE(twelve.ok());
  EXPECT_EQ(twelve.error().payload(), "trailing characters");
  EXPECT_EQ(twelve.error().column(), twelve_text.find(",5]") + 2);
  auto comma = read_vault_data_json(vault_with_entry(nine + R"(,null,{},])"));
  ASSERT_FALSE(comma.ok());
  EXPECT_EQ(comma.error().payload(), "trailing comma");
}

TEST(VaultRecordsJsonTest, KeysInAnotherCaseAreSkippedThenMissing) {
  for (const std::string_view key : {"CategoryId", "categoryid"}) {
    std::string entry = entry_object();
    entry.replace(entry.find("\"categoryId\""), 12, "\"" + std::string(key) + "\"");
    auto data = read_vault_data_json(vault_with_entry(entry));
    ASSERT_FALSE(data.ok()) << key;
    EXPECT_EQ(data.error().payload(), "missing field `categoryId`");
  }
}

TEST(VaultRecordsJsonTest, CategoryRecordRules) {
  expect_error(R"({"categories":[{"id":"a","name":"A"}],"entries":[]})",
               "UUID parsing failed: invalid length: expected length 32 for simple format, found 1",
               1, 24);
  expect_error(R"({"categories":[{"id":5,"name":"A"}],"entries":[]})",
               "invalid type: integer `5`, expected a formatted UUID string", 1, 22);
  expect_error(R"({"categories":[["67e55044-10b1-426f-9247-bb680e5fe0c8"]],"entries":[]})",
               "invalid length 1, expected struct Category with 2 elements", 1, 55);
  expect_error(R"({"categories":[["67e55044-10b1-426f-9247-bb680e5fe0c8","A",1]],"entries":[]})",
               "trailing characters", 1, 60);
  expect_error(
      R"({"categories":[{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":5}],"entries":[]})",
      "invalid type: integer `5`, expected a string", 1, 68);
  expect_error(R"({"categories":["A"],"entries":[]})",
               "invalid type: string \"A\", expected struct Category", 1, 18);
}

TEST(VaultRecordsJsonTest, EnvelopeRules) {
  // No envelope, an empty map, or only a version: read as empty and not written.
  for (const std::string_view extra :
       {"", R"(,"extensions":{})", R"(,"extensions":{"namespaces":{}})",
        R"(,"extensions":{"schemaVersion":1})", R"(,"extensions":[])", R"(,"extensions":[7,{}])"}) {
    VaultData data = read_ok(vault_with_entry(entry_object(extra)));
    EXPECT_TRUE(data.entries[0].extensions.namespaces.empty()) << extra;
    EXPECT_EQ(compact(data).find("extensions"), std::string::npos) << extra;
  }
  // A version without `data` is refused; null data is kept and written back as null.
  auto no_data = read_vault_data_json(
      vault_with_entry(entry_object(R"(,"extensions":{"namespaces":{"a":{"schemaVersion":2}}})")));
  ASSERT_FALSE(no_data.ok());
  EXPECT_EQ(no_data.error().payload(), "missing field `data`");
  expect_error(R"({"categories":[],"entries":[],"extensions":{"namespaces":{"a":[1]}}})",
               "invalid length 1, expected struct VersionedExtension with 2 elements", 1, 65);
  expect_error(R"({"categories":[],"entries":[],"extensions":{"namespaces":{"a":[]}}})",
               "invalid length 1, expected struct VersionedExtension with 2 elements", 1, 64);
  expect_error(R"({"categories":[],"entries":[],"extensions":{"namespaces":[]}})",
               "invalid type: sequence, expected a map", 1, 57);
  expect_error(R"({"categories":[],"entries":[],"extensions":{"namespaces":null}})",
               "invalid type: null, expected a map", 1, 61);

  VaultData data = read_ok(R"({"categories":[],"entries":[],"extensions":{"namespaces":{
      "zeta":{"data":null},
      "alpha":[4,{"z":1,"B":2,"a":[true,"s"],"\u00e4":-0,"a":3}],
      "Beta":{"schemaVersion":9,"data":"first"},
      "Beta":{"data":"second"}}}})");
  ASSERT_EQ(data.extensions.namespaces.size(), 3u);
  EXPECT_EQ(data.extensions.namespaces[0].first, "Beta");
  EXPECT_EQ(data.extensions.namespaces[0].second.schema_version, 1u);
  EXPECT_EQ(compact(data),
            R"({"schemaVersion":1,"categories":[],"entries":[],"extensions":{"schemaVersion":1,)"
            R"("namespaces":{"Beta":{"schemaVersion":1,"data":"second"},)"
            R"("alpha":{"schemaVersion":4,"data":{"B":2,"a":3,"z":1,"ä":-0.0}},)"
            R"("zeta":{"schemaVersion":1,"data":null}}}})");

  // The earlier of two repeated namespaces must still be well formed.
  expect_error(
      R"({"categories":[],"entries":[],"extensions":{"namespaces":{"a":{"data":1,"data":2},"a":{"data":3}}}})",
      "duplicate field `data`", 1, 78);
}

TEST(VaultRecordsJsonTest, ExtensionDataMayNestToTheDepthLimit) {
  // VaultData 1, envelope 2, namespaces 3, the namespace record 4: data has 123 levels left.
  auto nested = [](int levels) {
    std::string text = R"({"categories":[],"entries":[],"extensions":{"namespaces":{"n":{"data":)";
    text += std::string(static_cast<std::size_t>(levels), '[');
    text += std::string(static_cast<std::size_t>(levels), ']');
    text += "}}}}";
    return text;
  };
  VaultData deepest = read_ok(nested(123));
  const std::string written = compact(deepest);
  EXPECT_EQ(std::count(written.begin(), written.end(), '['), 125);
  const std::string too_deep = nested(124);
  expect_error(too_deep, "recursion limit exceeded", 1, too_deep.find("[[") + 124);
  // A skipped value may nest deeper than that.
  std::string skipped = R"({"categories":[],"entries":[],"x":)";
  skipped += std::string(500, '[') + std::string(500, ']') + "}";
  EXPECT_TRUE(read_vault_data_json(skipped).ok());
}

TEST(VaultRecordsJsonTest, IdentifiersAndTimesAreWrittenInTheirOneForm) {
  std::string entry = entry_object();
  entry.replace(entry.find(kEnt), kEnt.size(), "{0F8FAD5B-D9CB-469F-A165-70867728950E}");
  entry.replace(entry.find(kCat), kCat.size(), "urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8");
  entry.replace(entry.find("2025-03-01T09:30:00Z"), 20, "2025-03-01t11:30:00.000+02:00");
  std::string text = vault_with_entry(entry);
  text.replace(text.find(kCat), kCat.size(), "67E5504410B1426F9247BB680E5FE0C8");
  VaultData data = read_ok(text);
  const std::string written = compact(data);
  EXPECT_EQ(written, vault_with_entry(entry_object()).insert(1, R"("schemaVersion":1,)"));
}

// The room reserved for the compact text is its size apart from the top-level frame: a record's
// miscount shows multiplied by the number of records.
TEST(VaultRecordsJsonTest, SizeHintMatchesTheCompactTextOfPlainRecords) {
  VaultData data;
  for (int i = 0; i < 3; ++i) {
    Category category;
    category.id.bytes[0] = static_cast<std::uint8_t>(i);
    category.name = SecretText(std::string(static_cast<std::size_t>(i) * 7, 'k'));
    data.categories.push_back(std::move(category));
  }
  const Timestamp times[] = {{1740821400, 0},           {1740821400, 250'000'000},
                             {1740821400, 123'456'000}, {1740821400, 123'456'789},
                             {-62167219200, 0},         {253402300799, 1'999'999'999}};
  for (std::size_t i = 0; i < 600; ++i) {
    Entry entry;
    entry.title = SecretText(std::string(i % 13, 't'));
    entry.username = SecretText(std::string(i % 7, 'u'));
    entry.password = SecretText(std::string(i % 17, 'p'));
    entry.url = SecretText(std::string(i % 5, 'w'));
    entry.notes = SecretText(std::string(i % 29, 'n'));
    entry.totp_secret = SecretText(std::string(i % 3, 's'));
    entry.updated_at = times[i % 6];
    if (i % 2 == 0) entry.password_changed_at = times[(i / 2) % 6];
    data.entries.push_back(std::move(entry));
  }
  const std::size_t written = write_vault_data_json(data, json::Layout::Compact).size();
  const std::size_t hint = vault_data_json_size_hint(data, json::Layout::Compact);
  EXPECT_GE(hint, written);
  EXPECT_LE(hint, written + 128);
  // The indented text is longer; its hint stays above it.
  EXPECT_GE(vault_data_json_size_hint(data, json::Layout::Indented),
            write_vault_data_json(data, json::Layout::Indented).size());
}

TEST(VaultRecordsJsonTest, HostileTextsComeBackUnchanged) {
  VaultData data;
  Category category;
  category.name = SecretText(std::string_view("\"quoted\" \\ back\x01\x1f\x7f \xC3\xA9", 21));
  data.categories.push_back(std::move(category));
  Entry entry;
  entry.title = SecretText(std::string_view("\0nul\b\f\n\r\t", 9));
  entry.username = SecretText("</script><!--");
  entry.password = SecretText("\"},\"password\":\"x");
  entry.notes = SecretText("\xE2\x80\xA8 line \xE2\x80\xA9 \xF0\x9F\x94\x91");
  entry.updated_at = Timestamp{1740821400, 123456700};
  entry.password_changed_at = Timestamp{0, 1};
  data.entries.push_back(std::move(entry));
  data.entries.push_back(Entry{});

  for (const auto layout : {json::Layout::Compact, json::Layout::Indented}) {
    const SecretText text = write_vault_data_json(data, layout);
    VaultData back = read_ok(text.view());
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.categories[0].name, data.categories[0].name);
    EXPECT_EQ(back.entries[0].title, data.entries[0].title);
    EXPECT_EQ(back.entries[0].username, data.entries[0].username);
    EXPECT_EQ(back.entries[0].password, data.entries[0].password);
    EXPECT_EQ(back.entries[0].notes, data.entries[0].notes);
    EXPECT_EQ(back.entries[0].updated_at, data.entries[0].updated_at);
    EXPECT_EQ(back.entries[0].password_changed_at, data.entries[0].password_changed_at);
    EXPECT_TRUE(back.entries[1].title.empty());
    EXPECT_EQ(write_vault_data_json(back, layout), text);
  }
  const std::string written = compact(data);
  EXPECT_NE(written.find(R"("name":"\"quoted\" \\ back\u0001\u001f)"
                         "\x7f \xC3\xA9\""),
            std::string::npos);
  EXPECT_NE(written.find(R"("title":"\u0000nul\b\f\n\r\t")"), std::string::npos);
}

TEST(VaultRecordsJsonTest, IndentedLayoutForTheExport) {
  VaultData data = read_ok(vault_with_entry(
      entry_object(R"(,"extensions":{"namespaces":{"n":{"data":{"k":[1,{}],"e":[]}}}})")));
  const std::string expected = std::string(
                                   "{\n"
                                   "  \"schemaVersion\": 1,\n"
                                   "  \"categories\": [\n"
                                   "    {\n"
                                   "      \"id\": \"") +
                               std::string(kCat) +
                               "\",\n"
                               "      \"name\": \"Bankai\"\n"
                               "    }\n"
                               "  ],\n"
                               "  \"entries\": [\n"
                               "    {\n"
                               "      \"id\": \"" +
                               std::string(kEnt) +
                               "\",\n"
                               "      \"title\": \"T\",\n"
                               "      \"username\": \"u\",\n"
                               "      \"password\": \"p\",\n"
                               "      \"url\": \"w\",\n"
                               "      \"notes\": \"n\",\n"
                               "      \"categoryId\": \"" +
                               std::string(kCat) +
                               "\",\n"
                               "      \"totpSecret\": \"\",\n"
                               "      \"updatedAt\": \"2025-03-01T09:30:00Z\",\n"
                               "      \"extensions\": {\n"
                               "        \"schemaVersion\": 1,\n"
                               "        \"namespaces\": {\n"
                               "          \"n\": {\n"
                               "            \"schemaVersion\": 1,\n"
                               "            \"data\": {\n"
                               "              \"e\": [],\n"
                               "              \"k\": [\n"
                               "                1,\n"
                               "                {}\n"
                               "              ]\n"
                               "            }\n"
                               "          }\n"
                               "        }\n"
                               "      }\n"
                               "    }\n"
                               "  ]\n"
                               "}";
  EXPECT_EQ(std::string(write_vault_data_json(data, json::Layout::Indented).view()), expected);

  VaultData empty;
  EXPECT_EQ(std::string(write_vault_data_json(empty, json::Layout::Indented).view()),
            "{\n  \"schemaVersion\": 1,\n  \"categories\": [],\n  \"entries\": []\n}");
}

TEST(VaultRecordsJsonTest, ExtensionsFieldIsWrittenOnlyWithANamespace) {
  ExtensionEnvelope envelope;
  envelope.schema_version = 5;
  json::Writer writer(json::Layout::Compact);
  writer.begin_object();
  write_extensions_field(writer, envelope);
  envelope.namespaces.emplace_back("x", VersionedExtension{2, json::Value::boolean(true)});
  write_extensions_field(writer, envelope);
  writer.end_object();
  EXPECT_EQ(
      writer.text().view(),
      R"({"extensions":{"schemaVersion":5,"namespaces":{"x":{"schemaVersion":2,"data":true}}}})");
}

constexpr std::string_view kTitleMarker = "pavadinimas-5c1e7a9b";
constexpr std::string_view kCategoryMarker = "kategorija-83d0f2aa";
constexpr std::string_view kExtensionMarker = "pletinys-e4b9c613";
constexpr std::string_view kPasswordMarker = "slaptazodis-a19f77c0";

// A stand-in as long as `marker` that never occurs in it, so the payload can be built in plain
// strings without any copy of a marker: their freed blocks, reused later by the records' own
// storage, would otherwise show up in the probe as stale bytes.
std::string stand_in(std::string_view marker, char fill) {
  return std::string(marker.size(), fill);
}

TEST(VaultRecordsJsonTest, ReleasedVaultDataLeavesNoSecretInFreedMemory) {
  const std::pair<std::string_view, char> markers[] = {
      {kTitleMarker, '#'}, {kPasswordMarker, '%'}, {kCategoryMarker, '&'}, {kExtensionMarker, '*'}};
  const std::string extension = stand_in(kExtensionMarker, '*');
  std::string entry =
      entry_object(std::string(R"(,"extensions":{"namespaces":{"n":{"data":{"k":[")") + extension +
                   R"(",{"d":")" + extension + R"("}]}}}})");
  entry.replace(entry.find(R"("title":"T")"), 11,
                "\"title\":\"" + stand_in(kTitleMarker, '#') + "\"");
  entry.replace(entry.find(R"("password":"p")"), 14,
                "\"password\":\"" + stand_in(kPasswordMarker, '%') + "\\n\"");
  std::string text = vault_with_entry(entry + "," + entry);
  text.replace(text.find("Bankai"), 6, stand_in(kCategoryMarker, '&'));
  // The payload is a secret buffer of its own, the only place the markers are written into;
  // only what the reader and the records free counts.
  SecretText payload(text);
  for (const auto& [marker, fill] : markers) {
    const std::string placeholder = stand_in(marker, fill);
    for (std::size_t at = payload.view().find(placeholder); at != std::string_view::npos;
         at = payload.view().find(placeholder, at + marker.size())) {
      std::copy(marker.begin(), marker.end(), payload.data() + at);
    }
  }
  for (const auto& [marker, fill] : markers) {
    ASSERT_NE(payload.view().find(marker), std::string_view::npos) << marker;
  }

  // One probe watches one marker at a time, so the whole round runs once per marker.
  for (const std::string_view marker :
       {kTitleMarker, kPasswordMarker, kCategoryMarker, kExtensionMarker}) {
    testing::FreedMemoryProbe probe(marker);
    {
      auto read = read_vault_data_json(payload.view());
      ASSERT_TRUE(read.ok()) << error_text(read.error());
      VaultData data = std::move(read).value();
      ASSERT_EQ(data.entries.size(), 2u);
      VaultData copy = data.clone();
      for (int i = 0; i < 40; ++i) copy.entries.push_back(data.entries[0].clone());
      const SecretText written = write_vault_data_json(copy, json::Layout::Indented);
      EXPECT_NE(written.view().find(marker), std::string_view::npos);
    }
    EXPECT_EQ(probe.hits(), 0u) << marker;
  }
}

}  // namespace
}  // namespace kelvora::vault
