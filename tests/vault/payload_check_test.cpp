// The read-back check must refuse exactly what decrypting and reading the records refuses, with
// the same error (kind, text, line and column). Both run here over one table of payloads.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "freed_memory_probe.h"
#include "vault/payload_encryption.h"
#include "vault/vault_crypto.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCat = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr std::string_view kEnt = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kAssociated = R"({"version":2})";

std::string entry(std::string_view extra = "", std::string_view id = kEnt,
                  std::string_view updated = "2025-03-01T09:30:00Z") {
  return std::string(R"({"id":")") + std::string(id) +
         R"(","title":"T","username":"u","password":"p","url":"w","notes":"n","categoryId":")" +
         std::string(kCat) + R"(","totpSecret":"","updatedAt":")" + std::string(updated) + "\"" +
         std::string(extra) + "}";
}

std::string array_entry(std::string_view tail = "") {
  return std::string(R"([")") + std::string(kEnt) + R"(","T","u","p","w","n",")" +
         std::string(kCat) + R"(","","2025-03-01T09:30:00Z")" + std::string(tail) + "]";
}

std::string vault(const std::string& entries, std::string_view tail = "") {
  return std::string(R"({"categories":[{"id":")") + std::string(kCat) +
         R"(","name":"Bankai"}],"entries":[)" + entries + "]" + std::string(tail) + "}";
}

std::string extensions(std::string_view namespaces, std::string_view version = "") {
  std::string text = R"(,"extensions":{)";
  if (!version.empty()) text += R"("schemaVersion":)" + std::string(version) + ",";
  return text + R"("namespaces":{)" + std::string(namespaces) + "}}";
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Key32 test_key() {
  Key32 key;
  std::memset(key.data(), 0x5a, Key32::size());
  return key;
}

struct Sealed {
  std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce{};
  std::vector<std::uint8_t> bytes;
};

Sealed seal(std::string_view plain, const Key32& key) {
  Sealed sealed;
  sealed.nonce.fill(3);
  sealed.bytes.resize(plain.size() + VAULT_TAG_BYTES);
  EXPECT_TRUE(
      seal_payload(key, sealed.nonce, bytes_of(kAssociated), bytes_of(plain), sealed.bytes).ok());
  return sealed;
}

// Both paths over one sealed payload; the check reuses `plaintext` from earlier rows, as the
// read-backs of one save do.
void expect_same_outcome(const std::string& plain, SecretBytes& plaintext) {
  const Key32 key = test_key();
  const Sealed sealed = seal(plain, key);
  auto full = decrypt_vault_data(sealed.bytes, bytes_of(kAssociated), sealed.nonce, key);
  auto checked =
      check_vault_payload(sealed.bytes, bytes_of(kAssociated), sealed.nonce, key, plaintext);
  ASSERT_EQ(full.ok(), checked.ok())
      << plain << "\nfull: " << (full.ok() ? "ok" : diagnostic_text(full.error()))
      << "\ncheck: " << (checked.ok() ? "ok" : diagnostic_text(checked.error()));
  if (!full.ok()) {
    EXPECT_EQ(full.error(), checked.error()) << plain << "\nfull: " << diagnostic_text(full.error())
                                             << "\ncheck: " << diagnostic_text(checked.error());
  }
  EXPECT_TRUE(plaintext.empty()) << "the check leaves no plaintext behind";
}

std::vector<std::string> payload_table() {
  const std::string long_text(10000, 'x');
  const std::string long_id = std::string(5000, 'a');
  const std::string bad_envelope_version = extensions(R"("a":{"data":1})", "2");
  const std::string zero_extension_version = extensions(R"("b":{"schemaVersion":0,"data":1})");
  return {
      // Sound payloads, including records that a reused record must not carry over.
      vault(""),
      vault(entry() + "," + entry()),
      vault(entry(R"(,"passwordChangedAt":"2024-01-01T00:00:00Z")" +
                  extensions(R"("x":{"data":{"k":[1,"s",null]}})")) +
            "," + entry() + "," + array_entry()),
      vault(entry(R"(,"notes":")" + long_text + "\"")),
      vault(entry(R"(,"passwordChangedAt":null)")),
      vault(array_entry(R"(,"2024-01-01T00:00:00Z",{"namespaces":{}})")),
      vault(entry(), R"(,"schemaVersion":1,"extensions":{"namespaces":{"v":{"data":[]}}})"),
      vault(entry(R"(,"unknown":{"deep":[1,2,{"x":null}]})")),
      R"(  [1,[[")" + std::string(kCat) + R"(","n"]],[],{}]  )",
      // Syntax and shape.
      "",
      " ",
      "{",
      "[1,[],[],{},5]",
      "[1,[],[],{},]",
      R"({"categories":[],"entries":[]} x)",
      R"({"categories":[],"entries":[],"categories":[]})",
      R"({"schemaVersion":-1,"categories":[],"entries":[]})",
      R"({"schemaVersion":4294967296,"categories":[],"entries":[]})",
      R"({"schemaVersion":1.5,"categories":[],"entries":[]})",
      R"({"entries":[]})",
      R"({"categories":[]})",
      R"({"categories":{},"entries":[]})",
      R"({"categories":[],"entries":[null]})",
      R"({"categories":[[]],"entries":[]})",
      "[1,[],[]]",
      "[1,[]]",
      vault(entry() + ","),
      vault(entry() + " " + entry()),
      vault("[1]"),
      vault(array_entry(",null,null,5")),
      vault(array_entry().substr(0, 40) + "]"),
      vault(entry(R"(,"title":"again")")),
      vault(R"({"id":")" + std::string(kEnt) + R"("})"),
      // Field values.
      vault(entry(R"(,"x":1)").replace(8, 36, "not-a-uuid")),
      vault(entry("", long_id)),
      vault(entry("", "0f8fad5b-d9cb-469f-a165-70867728950")),
      vault(entry("", "{0f8fad5b-d9cb-469f-a165-70867728950e}")),
      vault(entry("", kEnt, "2025-13-01T09:30:00Z")),
      vault(entry("", kEnt, "yesterday")),
      vault(entry("", kEnt, "2025-03-01T09:30:00+25:00")),
      vault(entry(R"(,"passwordChangedAt":5)")),
      vault(entry(R"(,"passwordChangedAt":"2025-02-30T00:00:00Z")")),
      vault(entry().replace(entry().find(R"("T")"), 3, "5")),
      vault(entry().replace(entry().find(R"("T")"), 3, R"("\ud800")")),
      vault(entry().replace(entry().find(R"("T")"), 3, "\"\xc3\x28\"")),
      vault(entry().replace(entry().find(R"("T")"), 3, "\"a\x01\"")),
      vault(entry().replace(entry().find(R"("T")"), 3, R"("\q")")),
      R"({"categories":[{"id":5,"name":"n"}],"entries":[]})",
      R"({"categories":[{"id":")" + std::string(kCat) + R"(","name":[]}],"entries":[]})",
      // Extensions: their own JSON, and the rules applied after reading.
      vault(entry(R"(,"extensions":5)")),
      vault(entry(R"(,"extensions":{"namespaces":[]})")),
      vault(entry(extensions(R"("a":{"schemaVersion":1})"))),
      vault(entry(extensions(R"("a":{"data":[1,}})"))),
      vault(entry(bad_envelope_version)),
      vault(entry(zero_extension_version)),
      vault(entry(extensions(R"("":{"data":1})"))),
      vault(entry(extensions("\"" + std::string(129, 'n') + R"(":{"data":1})"))),
      vault(entry(zero_extension_version) + "," + entry(bad_envelope_version)),
      vault(entry(bad_envelope_version), R"(,"extensions":{"schemaVersion":3,"namespaces":{}})"),
      vault(entry(bad_envelope_version), R"(,"schemaVersion":2)"),
      vault(entry(bad_envelope_version) + "," + entry(R"(,"title":1)")),
      vault(entry(bad_envelope_version) + "," + entry()) + " trailing",
      vault(entry(R"(,"extensions":{"schemaVersion":2,"namespaces":{}})")),
      vault("", R"(,"extensions":{"namespaces":{"a":{"schemaVersion":0,"data":1}}})"),
      vault("", R"(,"schemaVersion":7)"),
  };
}

TEST(PayloadCheckTest, RefusesExactlyWhatTheFullReaderRefusesWithTheSameError) {
  SecretBytes plaintext;
  for (const std::string& plain : payload_table()) expect_same_outcome(plain, plaintext);
}

TEST(PayloadCheckTest, EveryCutOfASoundPayloadGivesTheSameError) {
  const std::string sound = vault(entry(R"(,"passwordChangedAt":"2024-01-01T00:00:00Z")" +
                                        extensions(R"("x":{"data":{"k":[1.5,"s\n",true]}})")) +
                                      "," + array_entry(),
                                  R"(,"schemaVersion":1)");
  SecretBytes plaintext;
  for (std::size_t cut = 0; cut <= sound.size(); ++cut) {
    expect_same_outcome(sound.substr(0, cut), plaintext);
  }
  // One byte changed at every place: a different key, a broken quote, a bad literal.
  for (std::size_t at = 0; at < sound.size(); ++at) {
    for (const char replacement : {'"', '1', '}', 'x'}) {
      std::string changed = sound;
      changed[at] = replacement;
      expect_same_outcome(changed, plaintext);
    }
  }
}

TEST(PayloadCheckTest, AWrongKeyOrChangedByteGivesTheOneOpenMessage) {
  const Key32 key = test_key();
  Sealed sealed = seal(vault(entry()), key);
  Key32 other = test_key();
  other.data()[0] ^= 1;
  SecretBytes plaintext;
  auto wrong =
      check_vault_payload(sealed.bytes, bytes_of(kAssociated), sealed.nonce, other, plaintext);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(error_text(wrong.error()),
            "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas");
  sealed.bytes[3] ^= 0x40;
  auto changed =
      check_vault_payload(sealed.bytes, bytes_of(kAssociated), sealed.nonce, key, plaintext);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(error_text(changed.error()), error_text(wrong.error()));
  EXPECT_TRUE(plaintext.empty());
}

// The check reads every text into reused buffers; none of them may be freed holding one.
TEST(PayloadCheckTest, LeavesNoSecretInFreedMemory) {
  const std::string marker = "slaptazodis-3c1f9e27-check";
  std::string plain = vault(entry(extensions(R"("x":{"data":[")" + marker + R"("]})")) + "," +
                            entry().replace(entry().find(R"("p")"), 3, "\"" + marker + "\""));
  const Key32 key = test_key();
  const Sealed sealed = seal(plain, key);
  plain.assign(plain.size(), '\0');
  testing::FreedMemoryProbe probe(marker);
  {
    SecretBytes plaintext;
    for (int i = 0; i < 3; ++i) {
      auto checked =
          check_vault_payload(sealed.bytes, bytes_of(kAssociated), sealed.nonce, key, plaintext);
      ASSERT_TRUE(checked.ok()) << diagnostic_text(checked.error());
    }
  }
  EXPECT_EQ(probe.hits(), 0u);
}

}  // namespace
}  // namespace kelvora::vault
