#include "vault/page_records.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json/tree.h"
#include "freed_memory_probe.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCat = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr std::string_view kEnt = "0f8fad5b-d9cb-469f-a165-70867728950e";

json::Value parse(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(value).value() : json::Value();
}

Result<EntryInput> read_text(std::string_view text) {
  json::Value value = parse(text);
  return read_entry_input(value);
}

void expect_refused(std::string_view text, std::string_view message) {
  auto input = read_text(text);
  ASSERT_FALSE(input.ok()) << text;
  EXPECT_EQ(input.error().kind(), AppError::Kind::Json);
  EXPECT_EQ(input.error().payload(), message) << text;
  EXPECT_EQ(input.error().line(), 0u) << "converted values carry no position";
}

std::string input_object(std::string_view id_member) {
  return std::string("{") + std::string(id_member) +
         R"("title":" T ","username":"u","password":"p","url":"w","notes":"n","categoryId":")" +
         std::string(kCat) + R"(","totpSecret":"s"})";
}

TEST(EntryInputTest, ObjectFormWithAndWithoutAnId) {
  for (const std::string_view id : {"", R"("id":null,)"}) {
    auto input = read_text(input_object(id));
    ASSERT_TRUE(input.ok()) << error_text(input.error());
    EXPECT_FALSE(input->id.has_value());
    EXPECT_EQ(input->title.view(), " T ");
    EXPECT_EQ(input->category_id.to_string(), kCat);
    EXPECT_EQ(input->totp_secret.view(), "s");
  }
  auto with_id = read_text(input_object(R"("id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}",)"));
  ASSERT_TRUE(with_id.ok());
  ASSERT_TRUE(with_id->id.has_value());
  EXPECT_EQ(with_id->id->to_string(), kEnt);

  // Fields the page may not set are ignored, whatever their value.
  auto extra = read_text(
      input_object(R"("passwordChangedAt":5,"extensions":{"x":1},"updatedAt":[],"Title":7,)"));
  ASSERT_TRUE(extra.ok()) << error_text(extra.error());
  EXPECT_EQ(extra->title.view(), " T ");
}

TEST(EntryInputTest, ObjectFormRefusals) {
  expect_refused(
      input_object(R"("id":"",)"),
      "UUID parsing failed: invalid length: expected length 32 for simple format, found 0");
  expect_refused(input_object(R"("id":7,)"),
                 "invalid type: integer `7`, expected a formatted UUID string");
  std::string number_title = input_object("");
  number_title.replace(number_title.find(R"(" T ")"), 5, "5");
  expect_refused(number_title, "invalid type: integer `5`, expected a string");
  std::string null_category = input_object("");
  null_category.replace(null_category.find("\"" + std::string(kCat) + "\""), kCat.size() + 2,
                        "null");
  expect_refused(null_category, "invalid type: null, expected a formatted UUID string");
  std::string no_totp = input_object("");
  const std::string_view totp_member = R"(,"totpSecret":"s")";
  no_totp.replace(no_totp.find(totp_member), totp_member.size(), "");
  expect_refused(no_totp, "missing field `totpSecret`");
  expect_refused("{}", "missing field `title`");
  expect_refused(R"({"id":null,"notes":"n"})", "missing field `title`");
  expect_refused("\"x\"", "invalid type: string \"x\", expected struct EntryInput");
  expect_refused("null", "invalid type: null, expected struct EntryInput");
}

TEST(EntryInputTest, ArrayFormNeedsExactlyEightValues) {
  const std::string eight =
      std::string(R"([null,"t","u","p","w","n",")") + std::string(kCat) + R"(","s")";
  auto input = read_text(eight + "]");
  ASSERT_TRUE(input.ok()) << error_text(input.error());
  EXPECT_FALSE(input->id.has_value());
  EXPECT_EQ(input->notes.view(), "n");
  EXPECT_EQ(input->totp_secret.view(), "s");

  auto with_id = read_text(std::string("[\"") + std::string(kEnt) + "\"" + eight.substr(5) + "]");
  ASSERT_TRUE(with_id.ok()) << error_text(with_id.error());
  EXPECT_EQ(with_id->id->to_string(), kEnt);

  expect_refused(std::string(R"([null,"t","u","p","w","n",")") + std::string(kCat) + "\"]",
                 "invalid length 7, expected struct EntryInput with 8 elements");
  expect_refused("[]", "invalid length 0, expected struct EntryInput with 8 elements");
  expect_refused("[null]", "invalid length 1, expected struct EntryInput with 8 elements");
  expect_refused(eight + ",1]", "invalid length 9, expected fewer elements in array");
  expect_refused(eight + ",1,2,3]", "invalid length 11, expected fewer elements in array");
  // A bad value among the first eight is reported before the length.
  expect_refused(std::string(R"([null,"t","u","p","w","n",")") + std::string(kCat) + "\",5,9]",
                 "invalid type: integer `5`, expected a string");
  expect_refused(
      std::string(R"(["","t","u","p","w","n",")") + std::string(kCat) + "\",\"s\"]",
      "UUID parsing failed: invalid length: expected length 32 for simple format, found 0");
}

Entry sample_entry(std::string_view title, std::string_view password, std::string_view totp) {
  Entry entry;
  entry.id = parse_uuid(kEnt).value();
  entry.title = SecretText(title);
  entry.username = SecretText("vartotojas");
  entry.password = SecretText(password);
  entry.url = SecretText("https://bankas.lt");
  entry.notes = SecretText("pastabos");
  entry.category_id = parse_uuid(kCat).value();
  entry.totp_secret = SecretText(totp);
  entry.updated_at = Timestamp{1740821400, 0};
  entry.password_changed_at = Timestamp{1740821000, 0};
  entry.extensions.namespaces.emplace_back("ns", VersionedExtension{1, json::Value::string("x")});
  return entry;
}

TEST(PageRecordsTest, SummaryFlags) {
  const std::tuple<std::string_view, std::string_view, bool, bool> cases[] = {
      {" ", "", true, false},
      {"", " \t\n\r\xC2\xA0\xE3\x80\x80\xE2\x80\xA8 ", false, false},
      {"p", " a ", true, true},
      {"", "\xE2\x80\x8B", false, true},  // a zero width space is no White_Space
  };
  for (const auto& [password, totp, has_password, has_totp] : cases) {
    const EntrySummary summary = to_entry_summary(sample_entry("T", password, totp));
    EXPECT_EQ(summary.has_password, has_password) << password;
    EXPECT_EQ(summary.has_totp, has_totp) << totp;
  }
}

TEST(PageRecordsTest, ViewKeepsVaultOrderAndCarriesNoSecret) {
  VaultData data;
  for (const std::string_view name : {"Z", "A"}) {
    Category category;
    category.id = parse_uuid(kCat).value();
    category.id.bytes[15] = static_cast<std::uint8_t>(name[0]);
    category.name = SecretText(name);
    data.categories.push_back(std::move(category));
  }
  data.entries.push_back(sample_entry("zeta", "slaptas-1", "JBSWY3DP"));
  data.entries.push_back(sample_entry("alfa", "", ""));
  data.entries[1].updated_at = Timestamp{1740821400, 5'000'000};

  const VaultView view = build_vault_view(data, true);
  const std::string text(serialize_vault_view(view).view());
  EXPECT_EQ(
      text,
      std::string(R"({"categories":[{"id":"67e55044-10b1-426f-9247-bb680e5fe05a","name":"Z"},)") +
          R"({"id":"67e55044-10b1-426f-9247-bb680e5fe041","name":"A"}],"entries":[)" +
          R"({"id":")" + std::string(kEnt) +
          R"(","title":"zeta","username":"vartotojas","url":"https://bankas.lt","categoryId":")" +
          std::string(kCat) +
          R"(","updatedAt":"2025-03-01T09:30:00Z","hasPassword":true,"hasTotp":true},)" +
          R"({"id":")" + std::string(kEnt) +
          R"(","title":"alfa","username":"vartotojas","url":"https://bankas.lt","categoryId":")" +
          std::string(kCat) +
          R"(","updatedAt":"2025-03-01T09:30:00.005Z","hasPassword":false,"hasTotp":false}],)" +
          R"("requiresKeyfile":true})");
  EXPECT_EQ(text.find("slaptas-1"), std::string::npos);
  EXPECT_EQ(text.find("pastabos"), std::string::npos);
  EXPECT_EQ(text.find("JBSWY3DP"), std::string::npos);

  VaultData empty;
  Category only;
  only.name = SecretText("Bendra");
  empty.categories.push_back(std::move(only));
  EXPECT_EQ(std::string(serialize_vault_view(build_vault_view(empty, false)).view()),
            R"({"categories":[{"id":"00000000-0000-0000-0000-000000000000","name":"Bendra"}],)"
            R"("entries":[],"requiresKeyfile":false})");
}

TEST(PageRecordsTest, DetailHasTheSecretsButNoAgeOrExtensions) {
  const std::string text(
      serialize_entry_detail(to_entry_detail(sample_entry("T\"", "p\\w", "s"))).view());
  EXPECT_EQ(
      text,
      std::string(R"({"id":")") + std::string(kEnt) +
          R"(","title":"T\"","username":"vartotojas","password":"p\\w","url":"https://bankas.lt",)"
          R"("notes":"pastabos","categoryId":")" +
          std::string(kCat) + R"(","totpSecret":"s","updatedAt":"2025-03-01T09:30:00Z"})");
}

TEST(PageRecordsTest, DetailIsWipedWhenSerialised) {
  constexpr std::string_view kMarker = "atskleistas-slaptazodis-61be";
  Entry entry = sample_entry("T", kMarker, "");
  testing::FreedMemoryProbe probe(kMarker);
  {
    EntryDetail detail = to_entry_detail(entry);
    SecretText reply = serialize_entry_detail(std::move(detail));
    EXPECT_TRUE(detail.password.empty());
    EXPECT_NE(reply.view().find(kMarker), std::string_view::npos);
  }
  EXPECT_EQ(probe.hits(), 0u);
}

TEST(EntryInputTest, ReadingLeavesNoSecretInFreedMemory) {
  constexpr std::string_view kMarker = "ivestas-slaptazodis-0c7d";
  const std::string text = std::string(R"({"id":null,"title":"t","username":"u","password":")") +
                           std::string(kMarker) + R"(","url":"w","notes":"n","categoryId":")" +
                           std::string(kCat) + R"(","totpSecret":""})";
  const SecretText payload(text);
  testing::FreedMemoryProbe probe(kMarker);
  {
    auto value = json::parse_value(payload.view());
    ASSERT_TRUE(value.ok());
    auto input = read_entry_input(*value);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(input->password.view(), kMarker);
  }
  EXPECT_EQ(probe.hits(), 0u);
}

}  // namespace
}  // namespace kelvora::vault
