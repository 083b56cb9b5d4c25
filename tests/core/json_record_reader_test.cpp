// Record reading from text, shown with small records of this test that have the shapes of the
// vault payload and header: object and array forms, defaults, duplicate, missing, length and
// trailing errors, typed values and their positions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/reader.h"
#include "core/json/record_reader.h"
#include "core/json/writer.h"
#include "core/timestamp.h"
#include "core/uuid.h"

namespace kelvora::json {
namespace {

struct TestCategory {
  Uuid id;
  SecretText name;
};

struct TestVersioned {
  std::uint32_t schema_version = 1;
  Value data;
};

struct TestEnvelope {
  std::uint32_t schema_version = 1;
  std::vector<std::pair<std::string, TestVersioned>> namespaces;  // sorted, each name once
};

struct TestEntry {
  Uuid id;
  SecretText texts[5];  // title, username, password, url, notes
  Uuid category_id;
  SecretText totp;
  Timestamp updated_at;
  std::optional<Timestamp> password_changed_at;
  TestEnvelope extensions;
};

struct TestVault {
  std::uint32_t schema_version = 1;
  std::vector<TestCategory> categories;
  std::vector<TestEntry> entries;
  TestEnvelope extensions;
};

constexpr Field kVersionedFields[] = {{"schemaVersion", false}, {"data"}};
constexpr RecordShape kVersioned{"VersionedExtension", kVersionedFields};
constexpr Field kEnvelopeFields[] = {{"schemaVersion", false}, {"namespaces", false}};
constexpr RecordShape kEnvelope{"ExtensionEnvelope", kEnvelopeFields};
constexpr Field kCategoryFields[] = {{"id"}, {"name"}};
constexpr RecordShape kCategory{"Category", kCategoryFields};
constexpr Field kEntryFields[] = {{"id"},
                                  {"title"},
                                  {"username"},
                                  {"password"},
                                  {"url"},
                                  {"notes"},
                                  {"categoryId"},
                                  {"totpSecret"},
                                  {"updatedAt"},
                                  {"passwordChangedAt", false},
                                  {"extensions", false}};
constexpr RecordShape kEntry{"Entry", kEntryFields};
constexpr Field kVaultFields[] = {
    {"schemaVersion", false}, {"categories"}, {"entries"}, {"extensions", false}};
constexpr RecordShape kVault{"VaultData", kVaultFields};

Result<void> read_envelope(Reader& reader, TestEnvelope& out) {
  return read_record(reader, kEnvelope, [&](std::size_t field) -> Result<void> {
    if (field == 0) {
      KELVORA_TRY_ASSIGN(out.schema_version, read_u32(reader));
      return success();
    }
    return read_map(reader, "a map", [&](std::string&& name) -> Result<void> {
      TestVersioned versioned;
      auto read_versioned_field = [&](std::size_t f) -> Result<void> {
        if (f == 0) {
          KELVORA_TRY_ASSIGN(versioned.schema_version, read_u32(reader));
          return success();
        }
        KELVORA_TRY_ASSIGN(versioned.data, reader.read_value());
        return success();
      };
      KELVORA_TRY(read_record(reader, kVersioned, read_versioned_field));
      auto it = std::lower_bound(
          out.namespaces.begin(), out.namespaces.end(), name,
          [](const auto& member, const std::string& key) { return member.first < key; });
      if (it != out.namespaces.end() && it->first == name) {
        it->second = std::move(versioned);  // the later value wins
      } else {
        out.namespaces.emplace(it, std::move(name), std::move(versioned));
      }
      return success();
    });
  });
}

Result<TestEntry> read_entry(Reader& reader) {
  TestEntry entry;
  auto read_field = [&](std::size_t field) -> Result<void> {
    switch (field) {
      case 0: {
        KELVORA_TRY_ASSIGN(entry.id, read_uuid_with(reader, parse_uuid));
        return success();
      }
      case 6: {
        KELVORA_TRY_ASSIGN(entry.category_id, read_uuid_with(reader, parse_uuid));
        return success();
      }
      case 7: {
        KELVORA_TRY_ASSIGN(entry.totp, read_text(reader));
        return success();
      }
      case 8: {
        KELVORA_TRY_ASSIGN(entry.updated_at, read_time_with(reader, parse_rfc3339));
        return success();
      }
      case 9: {
        KELVORA_TRY_ASSIGN(const bool none, read_null_if_present(reader));
        if (none) return success();
        KELVORA_TRY_ASSIGN(entry.password_changed_at, read_time_with(reader, parse_rfc3339));
        return success();
      }
      case 10:
        return read_envelope(reader, entry.extensions);
      default: {
        KELVORA_TRY_ASSIGN(entry.texts[field - 1], read_text(reader));
        return success();
      }
    }
  };
  KELVORA_TRY(read_record(reader, kEntry, read_field));
  return entry;
}

Result<TestVault> read_vault(std::string_view text) {
  TestVault vault;
  auto read_top = [&](Reader& reader) -> Result<void> {
    return read_record(reader, kVault, [&](std::size_t field) -> Result<void> {
      switch (field) {
        case 0: {
          KELVORA_TRY_ASSIGN(vault.schema_version, read_u32(reader));
          return success();
        }
        case 1:
          return read_sequence(reader, "a sequence", [&]() -> Result<void> {
            TestCategory category;
            auto read_category_field = [&](std::size_t f) -> Result<void> {
              if (f == 0) {
                KELVORA_TRY_ASSIGN(category.id, read_uuid_with(reader, parse_uuid));
              } else {
                KELVORA_TRY_ASSIGN(category.name, read_text(reader));
              }
              return success();
            };
            KELVORA_TRY(read_record(reader, kCategory, read_category_field));
            vault.categories.push_back(std::move(category));
            return success();
          });
        case 2:
          return read_sequence(reader, "a sequence", [&]() -> Result<void> {
            KELVORA_TRY_ASSIGN(TestEntry entry, read_entry(reader));
            vault.entries.push_back(std::move(entry));
            return success();
          });
        default:
          return read_envelope(reader, vault.extensions);
      }
    });
  };
  KELVORA_TRY(read_whole_text(text, read_top));
  return vault;
}

std::string vault_outcome(std::string_view text) {
  auto vault = read_vault(text);
  return vault.ok() ? "accepted" : error_text(vault.error());
}

constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

std::string entry_array(int elements) {
  const std::string all[] = {std::string("\"") + std::string(kId) + "\"",
                             "\"title\"",
                             "\"user\"",
                             "\"pw\"",
                             "\"https://example.org\"",
                             "\"notes\"",
                             std::string("\"") + std::string(kId) + "\"",
                             "\"\"",
                             "\"2025-03-01T09:30:00Z\"",
                             "null",
                             "{}",
                             "{}"};
  std::string out = "[";
  for (int i = 0; i < elements; ++i) {
    if (i != 0) out += ",";
    out += all[i];
  }
  return out + "]";
}

TEST(JsonRecordReader, WorkedExamplesOfTheVaultPayload) {
  struct Case {
    std::string text;
    std::string_view outcome;
  };
  const Case cases[] = {
      {"[1,[],[],{},5]", "trailing characters at line 1 column 13"},
      {"[1,[],[],{},]", "trailing comma at line 1 column 13"},
      {"[1,[],[],{},", "trailing characters at line 1 column 12"},
      {"[1,[],[],{}", "EOF while parsing a list at line 1 column 11"},
      {R"({"categories":[],"entries":[]} x)", "trailing characters at line 1 column 32"},
      {R"({"categories":[],"entries":[],"categories":[]})",
       "duplicate field `categories` at line 1 column 42"},
      {R"({"categ\u006fries":[],"entries":[],"categories":[]})",
       "duplicate field `categories` at line 1 column 47"},
      {R"({"schemaVersion":-1,"categories":[],"entries":[]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {R"({"schemaVersion":4294967296,"categories":[],"entries":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {R"({"schemaVersion":"1","categories":[],"entries":[]})",
       "invalid type: string \"1\", expected u32 at line 1 column 20"},
      {R"({"schemaVersion":1.0,"categories":[],"entries":[]})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 20"},
      {R"({"schemaVersion":1e2,"categories":[],"entries":[]})",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 20"},
      {R"({"schemaVersion":null,"categories":[],"entries":[]})",
       "invalid type: null, expected u32 at line 1 column 21"},
      {R"({"categories":{},"entries":[]})",
       "invalid type: map, expected a sequence at line 1 column 14"},
      {" {\"categories\":[],\n\"entries\":5}",
       "invalid type: integer `5`, expected a sequence at line 2 column 11"},
      {"{}", "missing field `categories` at line 1 column 2"},
      {R"({"categories":[]})", "missing field `entries` at line 1 column 17"},
      {"[]", "invalid length 1, expected struct VaultData with 4 elements at line 1 column 2"},
      {"[1]", "invalid length 1, expected struct VaultData with 4 elements at line 1 column 3"},
      {"[1,[]]", "invalid length 2, expected struct VaultData with 4 elements at line 1 column 6"},
      {"[[],[]]", "invalid type: sequence, expected u32 at line 1 column 1"},
      {"[null,[],[]]", "invalid type: null, expected u32 at line 1 column 5"},
      {"[1,[],[],null]",
       "invalid type: null, expected struct ExtensionEnvelope at line 1 column 13"},
      {"\"vault\"", "invalid type: string \"vault\", expected struct VaultData at line 1 column 7"},
      {"", "EOF while parsing a value at line 1 column 0"},
      // A bad value is reported before a missing field, since fields are read in text order.
      {R"({"schemaVersion":true})",
       "invalid type: boolean `true`, expected u32 at line 1 column 21"},
      // Keys in another case are unknown, skipped, and the field is then missing.
      {R"({"Categories":[],"entries":[]})", "missing field `categories` at line 1 column 30"},
      // Unknown keys are skipped but must still be well-formed.
      {R"({"x":[1 2],"categories":[],"entries":[]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":"\ud800","categories":[],"entries":[]})", "accepted"},
      {R"({"x":1e999,"categories":[],"entries":[]})", "accepted"},
      {R"({"\ud800":1,"categories":[],"entries":[]})",
       "unexpected end of hex escape at line 1 column 9"},
      {R"({"schemaVersion":0,"categories":[],"entries":[]})", "accepted"},
      {R"({"schemaVersion":4294967295,"categories":[],"entries":[]})", "accepted"},
      {"[7,[],[]]", "accepted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vault_outcome(c.text), c.outcome) << c.text;
  }
}

TEST(JsonRecordReader, EntryArrayMayOmitOnlyTheDefaultedTail) {
  const std::string wrap_prefix = R"({"categories":[],"entries":[)";
  auto entry_outcome = [&](const std::string& entry) {
    return vault_outcome(wrap_prefix + entry + "]}");
  };
  EXPECT_EQ(entry_outcome(entry_array(9)), "accepted");
  EXPECT_EQ(entry_outcome(entry_array(10)), "accepted");
  EXPECT_EQ(entry_outcome(entry_array(11)), "accepted");
  const std::string eight = entry_array(8);
  EXPECT_EQ(entry_outcome(eight),
            "invalid length 8, expected struct Entry with 11 elements at line 1 column " +
                std::to_string(wrap_prefix.size() + eight.size()));
  const std::string twelve = entry_array(12);
  EXPECT_EQ(entry_outcome(twelve), "trailing characters at line 1 column " +
                                       std::to_string(wrap_prefix.size() + twelve.size() - 2));

  auto vault = read_vault(wrap_prefix + entry_array(9) + "]}");
  ASSERT_TRUE(vault.ok());
  ASSERT_EQ(vault->entries.size(), 1u);
  const TestEntry& entry = vault->entries[0];
  EXPECT_EQ(entry.id.to_string(), kId);
  EXPECT_EQ(entry.texts[0].view(), "title");
  EXPECT_EQ(entry.texts[3].view(), "https://example.org");
  EXPECT_FALSE(entry.password_changed_at.has_value());
  EXPECT_EQ(entry.extensions.schema_version, 1u);
  EXPECT_TRUE(entry.extensions.namespaces.empty());
  EXPECT_EQ(format_rfc3339(entry.updated_at), "2025-03-01T09:30:00Z");
}

TEST(JsonRecordReader, ObjectFormFillsDefaultsAndReadsValues) {
  const std::string text = std::string(R"({"entries":[{"id":"{)") + std::string(kId) +
                           R"(}","title":"t\n\"x\"","username":"","password":"p","url":"",)"
                           R"("notes":"","categoryId":"urn:uuid:)" +
                           std::string(kId) +
                           R"(","totpSecret":"","updatedAt":"2025-03-01T11:30:00+02:00",)"
                           R"("passwordChangedAt":null,"unknown":{"deep":[[[]]]}}],)"
                           R"("categories":[["67E5504410B1426F9247BB680E5FE0C8","Work"]]})";
  auto vault = read_vault(text);
  ASSERT_TRUE(vault.ok()) << error_text(vault.error());
  EXPECT_EQ(vault->schema_version, 1u);
  ASSERT_EQ(vault->categories.size(), 1u);
  EXPECT_EQ(vault->categories[0].id.to_string(), kId);
  EXPECT_EQ(vault->categories[0].name.view(), "Work");
  ASSERT_EQ(vault->entries.size(), 1u);
  EXPECT_EQ(vault->entries[0].texts[0].view(), "t\n\"x\"");
  EXPECT_EQ(format_rfc3339(vault->entries[0].updated_at), "2025-03-01T09:30:00Z");
  EXPECT_FALSE(vault->entries[0].password_changed_at.has_value());
}

// Fields are looked up from the one after the last field read; any order must still find
// every field, and a repeat is refused wherever it stands relative to that point.
TEST(JsonRecordReader, FieldsInAnyOrderAreFoundAndRepeatsAnywhereAreRefused) {
  const std::pair<std::string_view, std::string> fields[] = {
      {"id", std::string("\"") + std::string(kId) + "\""},
      {"title", "\"t\""},
      {"username", "\"u\""},
      {"password", "\"p\""},
      {"url", "\"w\""},
      {"notes", "\"n\""},
      {"categoryId", std::string("\"") + std::string(kId) + "\""},
      {"totpSecret", "\"s\""},
      {"updatedAt", "\"2025-03-01T09:30:00Z\""},
      {"passwordChangedAt", "\"2024-12-24T18:00:00Z\""},
  };
  // Field indices in the order they are written; -1 stands for an unknown key.
  auto entry = [&](const std::vector<int>& order) {
    std::string out = R"({"categories":[],"entries":[{)";
    bool first = true;
    for (const int i : order) {
      if (!first) out += ',';
      first = false;
      if (i < 0) {
        out += R"("other":1)";
        continue;
      }
      const auto index = static_cast<std::size_t>(i);
      out += '"' + std::string(fields[index].first) + "\":" + fields[index].second;
    }
    return out + "}]}";
  };
  const std::vector<int> orders[] = {
      {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
      {5, 0, -1, 9, 1, 6, 2, 8, 3, 7, 4},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
      {0, 2, 4, 6, 8, -1, 1, 3, 5, 7, 9},
  };
  for (const auto& order : orders) {
    const std::string text = entry(order);
    auto vault = read_vault(text);
    ASSERT_TRUE(vault.ok()) << text << ": " << error_text(vault.error());
    ASSERT_EQ(vault->entries.size(), 1u);
    const TestEntry& read = vault->entries[0];
    EXPECT_EQ(read.id.to_string(), kId);
    EXPECT_EQ(read.texts[0].view(), "t");
    EXPECT_EQ(read.texts[1].view(), "u");
    EXPECT_EQ(read.texts[2].view(), "p");
    EXPECT_EQ(read.texts[3].view(), "w");
    EXPECT_EQ(read.texts[4].view(), "n");
    EXPECT_EQ(read.category_id.to_string(), kId);
    EXPECT_EQ(read.totp.view(), "s");
    EXPECT_EQ(format_rfc3339(read.updated_at), "2025-03-01T09:30:00Z");
    ASSERT_TRUE(read.password_changed_at.has_value());
    EXPECT_EQ(format_rfc3339(*read.password_changed_at), "2024-12-24T18:00:00Z");
  }
  struct Repeat {
    std::vector<int> order;
    std::string_view name;
  };
  const Repeat repeats[] = {
      {{0, 1, 1}, "title"},              // right after itself
      {{0, 1, 2, 0}, "id"},              // behind the field expected next
      {{5, 6, 7, 5}, "notes"},           // behind, after starting midway
      {{9, 0, 9}, "passwordChangedAt"},  // the last field, after wrapping round
      {{3, 8, -1, 3}, "password"},       // after an unknown key
  };
  for (const auto& repeat : repeats) {
    const std::string text = entry(repeat.order);
    const std::string outcome = vault_outcome(text);
    EXPECT_TRUE(outcome.starts_with("duplicate field `" + std::string(repeat.name) + "` at"))
        << text << ": " << outcome;
  }
  // The entry's closing brace is the third byte from the end.
  const std::string without_title = entry({9, 8, 7, 6, 5, 4, 3, 2, 0});
  EXPECT_EQ(vault_outcome(without_title),
            "missing field `title` at line 1 column " + std::to_string(without_title.size() - 2));
}

TEST(JsonRecordReader, UuidAndTimeFailuresCarryTheirReasonAtTheEndOfTheString) {
  const std::string prefix = R"({"categories":[{"id":)";
  EXPECT_EQ(vault_outcome(prefix + R"("xyz","name":"a"}],"entries":[]})"),
            "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` "
            "followed by [0-9a-fA-F-], found `x` at 1 at line 1 column 26");
  EXPECT_EQ(vault_outcome(prefix + R"(5,"name":"a"}],"entries":[]})"),
            "invalid type: integer `5`, expected a formatted UUID string at line 1 column 22");
  EXPECT_EQ(vault_outcome(prefix + R"("67e55044-10b1-426f-9247-bb680e5fe0c8","name":7}]})"),
            "invalid type: integer `7`, expected a string at line 1 column 68");
  const std::string entry = entry_array(8);
  const std::string bad_time = R"({"categories":[],"entries":[[")" + std::string(kId) +
                               R"(","t","u","p","w","n",")" + std::string(kId) +
                               R"(","","2025-13-01T00:00:00Z"]]})";
  EXPECT_EQ(vault_outcome(bad_time),
            "input is out of range at line 1 column " + std::to_string(bad_time.size() - 3));
  const std::string not_time = R"({"categories":[],"entries":[[")" + std::string(kId) +
                               R"(","t","u","p","w","n",")" + std::string(kId) + R"(","",false]]})";
  EXPECT_EQ(vault_outcome(not_time),
            "invalid type: boolean `false`, expected an RFC 3339 formatted date and time "
            "string at line 1 column " +
                std::to_string(not_time.size() - 3));
}

TEST(JsonRecordReader, NamespacesKeepTheLaterValueAndDataGetsTheLevelsLeft) {
  auto vault = read_vault(R"({"categories":[],"entries":[],"extensions":{"namespaces":{)"
                          R"("b":{"data":{"z":1,"a":[1,2]}},"a":{"schemaVersion":3,"data":null},)"
                          R"("b":{"schemaVersion":2,"data":"later"}}}})");
  ASSERT_TRUE(vault.ok()) << error_text(vault.error());
  const auto& namespaces = vault->extensions.namespaces;
  ASSERT_EQ(namespaces.size(), 2u);
  EXPECT_EQ(namespaces[0].first, "a");
  EXPECT_EQ(namespaces[0].second.schema_version, 3u);
  EXPECT_TRUE(namespaces[0].second.data.is_null());
  EXPECT_EQ(namespaces[1].first, "b");
  EXPECT_EQ(namespaces[1].second.schema_version, 2u);
  EXPECT_EQ(namespaces[1].second.data.as_string().view(), "later");

  // The earlier of two equal names must still read.
  EXPECT_EQ(vault_outcome(R"({"categories":[],"entries":[],"extensions":{"namespaces":{)"
                          R"("b":{"schemaVersion":-1,"data":1},"b":{"data":1}}}})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 81");
  EXPECT_EQ(vault_outcome(R"({"categories":[],"entries":[],"extensions":{"namespaces":[]}})"),
            "invalid type: sequence, expected a map at line 1 column 57");
  EXPECT_EQ(vault_outcome(R"({"categories":[],"entries":[],"extensions":{"namespaces":{"n":{}}}})"),
            "missing field `data` at line 1 column 64");
  EXPECT_EQ(
      vault_outcome(R"({"categories":[],"entries":[],"extensions":{"namespaces":{"n":[1]}}})"),
      "invalid length 1, expected struct VersionedExtension with 2 elements at line 1 "
      "column 65");

  // VaultData 1, extensions 2, namespaces 3, the namespace's record 4: data nests 123 more.
  const std::string head =
      R"({"categories":[],"entries":[],"extensions":{"namespaces":{"n":{"data":)";
  EXPECT_EQ(vault_outcome(head + std::string(123, '[') + std::string(123, ']') + "}}}}"),
            "accepted");
  EXPECT_EQ(vault_outcome(head + std::string(124, '[') + std::string(124, ']') + "}}}}"),
            "recursion limit exceeded at line 1 column " + std::to_string(head.size() + 124));
}

TEST(JsonRecordReader, SkippedValuesDoNotCountTowardsTheDepthLimit) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_EQ(vault_outcome(R"({"unknown":)" + deep + R"(,"categories":[],"entries":[]})"),
            "accepted");
  // An unclosed deep skipped value is refused, still without recursion.
  EXPECT_EQ(vault_outcome(R"({"unknown":)" + std::string(1'000'000, '[')),
            "EOF while parsing a list at line 1 column 1000011");
}

// The header shape: eight required fields, no defaults.
struct TestHeader {
  std::uint8_t version = 0;
  SecretText salt;
  SecretText nonce;
  std::uint32_t counts[3] = {};
  bool requires_keyfile = false;
  Timestamp created_at;
};

constexpr Field kHeaderFields[] = {{"version"},    {"salt"},  {"nonce"},           {"memoryKib"},
                                   {"iterations"}, {"lanes"}, {"requiresKeyfile"}, {"createdAt"}};
constexpr RecordShape kHeader{"VaultHeader", kHeaderFields};

Result<TestHeader> read_header(std::string_view text) {
  TestHeader header;
  auto read_top = [&](Reader& reader) {
    return read_record(reader, kHeader, [&](std::size_t field) -> Result<void> {
      switch (field) {
        case 0: {
          KELVORA_TRY_ASSIGN(header.version, read_u8(reader));
          return success();
        }
        case 1: {
          KELVORA_TRY_ASSIGN(header.salt, read_text(reader));
          return success();
        }
        case 2: {
          KELVORA_TRY_ASSIGN(header.nonce, read_text(reader));
          return success();
        }
        case 6: {
          KELVORA_TRY_ASSIGN(header.requires_keyfile, read_boolean(reader));
          return success();
        }
        case 7: {
          KELVORA_TRY_ASSIGN(header.created_at, read_time_with(reader, parse_rfc3339));
          return success();
        }
        default: {
          KELVORA_TRY_ASSIGN(header.counts[field - 3], read_u32(reader));
          return success();
        }
      }
    });
  };
  KELVORA_TRY(read_whole_text(text, read_top));
  return header;
}

std::string header_outcome(std::string_view text) {
  auto header = read_header(text);
  return header.ok() ? "accepted" : error_text(header.error());
}

TEST(JsonRecordReader, WorkedExamplesOfTheHeader) {
  constexpr std::string_view kFull =
      R"({"version":2,"salt":"c2FsdHNhbHQ=","nonce":"AAAAAAAAAAAAAAAA","memoryKib":65536,)"
      R"("iterations":3,"lanes":4,"requiresKeyfile":false,"createdAt":"2025-03-01T09:30:00Z"})";
  EXPECT_EQ(header_outcome(kFull), "accepted");
  EXPECT_EQ(header_outcome(R"({"version":2})"), "missing field `salt` at line 1 column 13");
  EXPECT_EQ(header_outcome("\"hdr\""),
            "invalid type: string \"hdr\", expected struct VaultHeader at line 1 column 5");
  EXPECT_EQ(header_outcome(R"({"version":256})"),
            "invalid value: integer `256`, expected u8 at line 1 column 14");
  EXPECT_EQ(header_outcome(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(header_outcome(R"({"version":2,"requiresKeyfile":"true"})"),
            "invalid type: string \"true\", expected a boolean at line 1 column 37");
  EXPECT_EQ(header_outcome(R"([2,"s","n",1,2,3,true,"2025-03-01T09:30:00Z"])"), "accepted");
  EXPECT_EQ(header_outcome(R"([2,"s","n",1,2,3,true])"),
            "invalid length 7, expected struct VaultHeader with 8 elements at line 1 column 22");
  EXPECT_EQ(header_outcome(R"([2,"s","n",1,2,3,true,"2025-03-01T09:30:00Z",1])"),
            "trailing characters at line 1 column 46");
  EXPECT_EQ(header_outcome(R"([2,"s","n",1,2,3,true,"2025-03-01T09:30:00Z" , ])"),
            "trailing comma at line 1 column 48");

  auto header = read_header(kFull);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->version, 2u);
  EXPECT_EQ(header->salt.view(), "c2FsdHNhbHQ=");
  EXPECT_EQ(header->counts[0], 65536u);
  EXPECT_EQ(header->counts[2], 4u);
  EXPECT_FALSE(header->requires_keyfile);
}

}  // namespace
}  // namespace kelvora::json
