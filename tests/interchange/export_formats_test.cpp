#include "interchange/export_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/secret_arena.h"
#include "vault/vault_records_json.h"

namespace kelvora::interchange {
namespace {

Uuid id_of(std::uint8_t tag) {
  Uuid id;
  id.bytes[0] = tag;
  id.bytes[15] = static_cast<std::uint8_t>(tag * 7);
  return id;
}

vault::Entry entry(std::vector<std::string_view> texts, Uuid category) {
  texts.resize(6);
  vault::Entry e;
  e.title = SecretText(texts[0]);
  e.username = SecretText(texts[1]);
  e.password = SecretText(texts[2]);
  e.url = SecretText(texts[3]);
  e.notes = SecretText(texts[4]);
  e.totp_secret = SecretText(texts[5]);
  e.category_id = category;
  return e;
}

// The export as the format states it, one byte at a time: quote a field iff it holds a comma,
// a double quote, CR or LF, doubling each double quote; the category is the first one in vault
// order with the entry's id, or empty.
std::string csv_by_rule(const vault::VaultData& data) {
  auto field = [](std::string_view text) {
    bool quote = false;
    for (char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  std::string out = "title,username,password,url,notes,category,totp_secret\n";
  for (const auto& e : data.entries) {
    std::string_view category;
    for (const auto& c : data.categories) {
      if (c.id == e.category_id) {
        category = c.name.view();
        break;
      }
    }
    out += field(e.title.view()) + ',' + field(e.username.view()) + ',' + field(e.password.view()) +
           ',' + field(e.url.view()) + ',' + field(e.notes.view()) + ',' + field(category) + ',' +
           field(e.totp_secret.view()) + '\n';
  }
  return out;
}

TEST(CsvExportTest, EmptyVaultIsTheHeaderAlone) {
  EXPECT_EQ(encode_csv_export(vault::VaultData{}).view(),
            "title,username,password,url,notes,category,totp_secret\n");
}

TEST(CsvExportTest, FieldsAreQuotedOnlyForCommaQuoteCrOrLf) {
  vault::VaultData data;
  data.categories.push_back({id_of(1), SecretText(std::string_view("Darbas, \"senas\""))});
  data.entries.push_back(
      entry({" Spaced ", "u", "pa,ss\"", "https://e.example", "l1\nl2", "T"}, id_of(1)));
  data.entries.push_back(entry({"\"", "\"\"", "a\rb", "\r\n", ",", ""}, id_of(9)));
  data.entries.push_back(entry({"x\"", "\"y", "tab\there", "ąčę", "end,", ""}, id_of(1)));
  EXPECT_EQ(encode_csv_export(data).view(),
            "title,username,password,url,notes,category,totp_secret\n"
            " Spaced ,u,\"pa,ss\"\"\",https://e.example,\"l1\nl2\",\"Darbas, \"\"senas\"\"\",T\n"
            "\"\"\"\",\"\"\"\"\"\",\"a\rb\",\"\r\n\",\",\",,\n"
            "\"x\"\"\",\"\"\"y\",tab\there,ąčę,\"end,\",\"Darbas, \"\"senas\"\"\",\n");
}

TEST(CsvExportTest, FirstCategoryWithTheIdNamesTheEntry) {
  vault::VaultData data;
  data.categories.push_back({id_of(2), SecretText(std::string_view("Pirmas"))});
  data.categories.push_back({id_of(3), SecretText(std::string_view("Kitas"))});
  data.categories.push_back({id_of(2), SecretText(std::string_view("Antras"))});
  data.entries.push_back(entry({"a"}, id_of(2)));
  data.entries.push_back(entry({"b"}, id_of(3)));
  data.entries.push_back(entry({"c"}, id_of(4)));
  EXPECT_EQ(encode_csv_export(data).view(),
            "title,username,password,url,notes,category,totp_secret\n"
            "a,,,,,Pirmas,\n"
            "b,,,,,Kitas,\n"
            "c,,,,,,\n");
}

// Doubled quotes are the one thing the encoder's first size estimate leaves out: output twice
// the size of the texts still comes out whole.
TEST(CsvExportTest, FieldsOfDoubleQuotesOnlyComeOutDoubled) {
  vault::VaultData data;
  const std::string quotes(1000, '"');
  data.categories.push_back({id_of(1), SecretText(quotes)});
  for (int i = 0; i < 50; ++i) {
    data.entries.push_back(entry({quotes, quotes, quotes, quotes, quotes, quotes}, id_of(1)));
  }
  const std::string field = '"' + std::string(2000, '"') + '"';
  std::string record = field;
  for (int i = 0; i < 6; ++i) record += ',' + field;
  std::string expected = "title,username,password,url,notes,category,totp_secret\n";
  for (int i = 0; i < 50; ++i) expected += record + '\n';
  EXPECT_EQ(encode_csv_export(data).view(), expected);
}

// Every field length up to 80 with the special byte (if any) at every place, long fields with
// many quotes, and many categories: the encoder agrees with the byte-at-a-time rule.
TEST(CsvExportTest, AgreesWithTheRuleOverFieldsOfEveryShape) {
  vault::VaultData data;
  for (std::uint8_t c = 0; c < 200; ++c) {
    data.categories.push_back(
        {id_of(c), SecretText("Grupė " + std::to_string(c) + (c % 5 == 0 ? ",x" : ""))});
  }
  const std::string specials = ",\"\r\nab";
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 80; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string text(length, 'z');
      if (at < length) text[at] = specials[(length + at) % specials.size()];
      texts.push_back(text);
    }
  }
  std::string quotes;
  for (int i = 0; i < 3000; ++i) quotes += i % 7 == 0 ? "\"" : i % 11 == 0 ? "\"\"" : "q";
  texts.push_back(quotes);
  texts.push_back(std::string(70'000, '\n'));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto at = [&](std::size_t k) {
      return std::string_view(texts[(i * 7 + k * 13) % texts.size()]);
    };
    data.entries.push_back(entry({at(0), at(1), at(2), at(3), at(4), at(5)},
                                 id_of(static_cast<std::uint8_t>(i % 256))));
  }
  const SecretText out = encode_csv_export(data);
  EXPECT_EQ(out.view(), csv_by_rule(data));
}

std::size_t unwiped_large_releases = 0;

void check_large_release(const void* block, std::size_t capacity) noexcept {
  if (capacity <= SECRET_ARENA_LARGEST_SMALL_BLOCK) return;
  const auto* bytes = static_cast<const unsigned char*>(block);
  unwiped_large_releases +=
      std::any_of(bytes, bytes + capacity, [](unsigned char b) { return b != 0; });
}

// The output is sized from a few entries spread evenly (here every 100th of 6,400): when those
// are far shorter or far longer than the rest, the output still comes out whole, and a large
// output that grows leaves every block it outgrew wiped.
TEST(CsvExportTest, ComesOutWholeWhereTheFirstSizingMisjudgesIt) {
  const std::string long_text(2000, 'L');
  for (const bool sampled_are_short : {true, false}) {
    vault::VaultData data;
    data.categories.push_back({id_of(1), SecretText(std::string_view("Grupė"))});
    for (std::size_t i = 0; i < 6400; ++i) {
      const bool short_one = (i % 100 == 0) == sampled_are_short;
      data.entries.push_back(
          short_one
              ? entry({"t", "u", "p,\"", "", "n"}, id_of(1))
              : entry({"title", "user", "pass", "https://x.example", long_text, "T"}, id_of(1)));
    }
    unwiped_large_releases = 0;
    set_secret_release_observer(&check_large_release);
    const SecretText out = encode_csv_export(data);
    set_secret_release_observer(nullptr);
    EXPECT_EQ(unwiped_large_releases, 0u) << sampled_are_short;
    EXPECT_EQ(out.view(), csv_by_rule(data)) << sampled_are_short;
  }
}

// The JSON export is the vault data's indented form, whatever the vault holds: no entries, a few,
// and many, with times, extensions and escaped texts.
TEST(JsonExportTest, IsTheIndentedVaultDataForVaultsOfEveryShape) {
  const std::string quirky =
      std::string("tab\t \"q\" back\\slash ") + '\0' + "\x01 \u00e9 \xe2\x80\xa8";
  for (const std::size_t entries : {0, 1, 4, 5, 6, 300}) {
    vault::VaultData data;
    data.schema_version = 3;
    for (std::uint8_t c = 0; c < 3; ++c) {
      data.categories.push_back(
          {id_of(c), SecretText(c == 1 ? quirky : "Home " + std::to_string(c))});
    }
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string n = std::to_string(i);
      vault::Entry e =
          entry({"Title " + n, i % 3 == 0 ? quirky : "user" + n, "pw\n" + n,
                 "https://x" + n + ".example", i % 4 == 0 ? "" : "notes\r\n" + n, "JBSWY3DP"},
                id_of(static_cast<std::uint8_t>(i % 4)));
      e.id = id_of(static_cast<std::uint8_t>(100 + i % 100));
      e.updated_at = Timestamp{1'700'000'000 + static_cast<std::int64_t>(i),
                               static_cast<std::uint32_t>(i % 3 == 0 ? 0 : 120'000'000)};
      if (i % 2 == 0) e.password_changed_at = Timestamp{1'600'000'000, 5};
      if (i % 5 == 0) {
        e.extensions.namespaces.emplace_back(
            "org.example", vault::VersionedExtension{2, json::Value::string(quirky)});
      }
      data.entries.push_back(std::move(e));
    }
    if (entries % 2 == 0) {
      data.extensions.namespaces.emplace_back(
          "vault.x", vault::VersionedExtension{1, json::Value::boolean(true)});
    }
    const SecretText out = encode_json_export(data);
    EXPECT_EQ(out.view(), vault::write_vault_data_json(data, json::Layout::Indented).view())
        << entries << " entries";
  }
}

}  // namespace
}  // namespace kelvora::interchange
