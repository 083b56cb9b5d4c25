#include "vault/vault_crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

#include "core/base64.h"
#include "freed_memory_probe.h"
#include "vault/payload_encryption.h"
#include "vault/vault_header_json.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

// Hands out queued bytes first, then a counter pattern; or fails with a set text.
class ScriptedRandom final : public RandomSource {
 public:
  std::deque<std::vector<std::uint8_t>> queued;
  std::optional<std::string> failure;
  int calls = 0;

  Result<void> fill(std::span<std::uint8_t> out) override {
    ++calls;
    if (failure) return AppError::message(*failure);
    if (!queued.empty()) {
      auto next = std::move(queued.front());
      queued.pop_front();
      std::memcpy(out.data(), next.data(), std::min(out.size(), next.size()));
      return success();
    }
    for (auto& b : out) b = counter_++;
    return success();
  }

 private:
  std::uint8_t counter_ = 1;
};

VaultHeader sample_header() {
  VaultHeader h;
  h.version = 1;
  h.salt = encode_base64(std::vector<std::uint8_t>(16, 7));
  h.nonce = encode_base64(std::vector<std::uint8_t>(12, 9));
  h.memory_kib = 64;
  h.iterations = 1;
  h.lanes = 1;
  h.requires_keyfile = true;
  h.created_at = Timestamp{1714557600, 250000000};
  return h;
}

Key32 sample_key(std::uint8_t fill = 0x33) {
  Key32 key;
  std::memset(key.data(), fill, Key32::size());
  return key;
}

Entry sample_entry(std::string_view password) {
  Entry e;
  e.id.bytes[0] = 1;
  e.title = SecretText("Bankas");
  e.username = SecretText("jonas");
  e.password = SecretText(password);
  e.url = SecretText("https://example.lt");
  e.category_id.bytes[0] = 2;
  e.updated_at = Timestamp{1714557600, 0};
  return e;
}

VaultData sample_data(std::string_view password = "slaptas") {
  VaultData data;
  Category c;
  c.id.bytes[0] = 2;
  c.name = SecretText("Asmeniniai");
  data.categories.push_back(std::move(c));
  data.entries.push_back(sample_entry(password));
  return data;
}

struct Decoded {
  Result<ParsedVaultFile> parsed;
  Result<VaultData> data;
};

Decoded decode(std::span<const std::uint8_t> image, const Key32& key) {
  auto parsed = parse_vault_file(image);
  if (!parsed.ok()) return {std::move(parsed), AppError::message("not parsed")};
  auto data = decrypt_vault_data(parsed->payload, parsed->header_bytes, parsed->params.nonce, key);
  return {std::move(parsed), std::move(data)};
}

constexpr std::string_view kCannotOpen =
    "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas";

TEST(VaultCrypto, EncodedFileDecryptsToTheSameData) {
  ScriptedRandom random;
  const Key32 key = sample_key();
  const VaultHeader header = sample_header();
  auto encoded = encode_vault_file(header, key, sample_data(), random);
  ASSERT_TRUE(encoded.ok()) << error_text(encoded.error());
  // Everything but version and nonce is kept.
  EXPECT_EQ(encoded->header.version, 2);
  EXPECT_NE(encoded->header.nonce, header.nonce);
  EXPECT_EQ(encoded->header.nonce.size(), 16u);
  VaultHeader expected = header;
  expected.version = 2;
  expected.nonce = encoded->header.nonce;
  EXPECT_EQ(encoded->header, expected);

  auto decoded = decode(encoded->bytes.span(), key);
  ASSERT_TRUE(decoded.data.ok()) << error_text(decoded.data.error());
  EXPECT_EQ(decoded.parsed->header, encoded->header);
  ASSERT_EQ(decoded.data->entries.size(), 1u);
  EXPECT_EQ(decoded.data->entries[0].password.view(), "slaptas");
  EXPECT_EQ(decoded.data->categories[0].name.view(), "Asmeniniai");
  // The stored header is the writer's compact form.
  const auto written = write_vault_header_json(encoded->header);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded.parsed->header_bytes.begin(),
                                      decoded.parsed->header_bytes.end()),
            written);
  // The image is exactly prefix, header, ciphertext and tag.
  const SecretText plaintext = write_vault_data_json(sample_data(), json::Layout::Compact);
  EXPECT_EQ(encoded->bytes.size(),
            12 + decoded.parsed->header_bytes.size() + plaintext.size() + 16);
}

// The encoding seals its text a piece at a time while writing it. Its image must be the very
// bytes of the text written whole and sealed once, whether the text ends just before, at or just
// after a piece's end, with an entry after that point or not, and over many pieces.
TEST(VaultCrypto, ImageSealedWhileWrittenIsTheOneSealingOfTheWholeText) {
  const Key32 key = sample_key();
  const auto data_with = [](std::vector<std::size_t> notes_sizes) {
    VaultData data = sample_data();
    data.entries.clear();
    for (std::size_t i = 0; i < notes_sizes.size(); ++i) {
      Entry entry = sample_entry("slaptas");
      entry.id.bytes[1] = static_cast<std::uint8_t>(i);
      entry.notes = SecretText(std::string(notes_sizes[i], static_cast<char>('a' + i % 26)));
      data.entries.push_back(std::move(entry));
    }
    return data;
  };
  // The text ends with "]}" after the last entry: with notes of `base_notes` the text up to the
  // end of a lone entry is exactly one piece.
  const std::size_t one_entry_text =
      write_vault_data_json(data_with({0}), json::Layout::Compact).size() - 2;
  const std::size_t base_notes = VAULT_SEAL_PIECE_BYTES - one_entry_text;
  std::vector<std::vector<std::size_t>> cases = {{}, std::vector<std::size_t>(300, 1000)};
  for (const std::size_t notes : {base_notes - 1, base_notes, base_notes + 1, base_notes - 2}) {
    cases.push_back({notes});
    cases.push_back({notes, 5});
  }
  for (const auto& notes_sizes : cases) {
    const VaultData data = data_with(notes_sizes);
    const SecretText text = write_vault_data_json(data, json::Layout::Compact);
    SCOPED_TRACE(::testing::Message()
                 << notes_sizes.size() << " entries, " << text.size() << " bytes of text");
    ScriptedRandom random;
    auto encoded = encode_vault_file(sample_header(), key, data, random);
    ASSERT_TRUE(encoded.ok()) << error_text(encoded.error());

    const std::vector<std::uint8_t> header_json = write_vault_header_json(encoded->header);
    const std::vector<std::uint8_t> nonce = decode_base64(encoded->header.nonce).value();
    std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce_bytes{};
    std::copy_n(nonce.begin(), nonce_bytes.size(), nonce_bytes.begin());
    std::vector<std::uint8_t> sealed(text.size() + VAULT_TAG_BYTES);
    ASSERT_TRUE(seal_payload(key, nonce_bytes, header_json,
                             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                             sealed)
                    .ok());
    const std::vector<std::uint8_t> expected = build_vault_file_image(header_json, sealed);
    EXPECT_TRUE(std::ranges::equal(encoded->bytes.span(), expected));
  }
}

TEST(VaultCrypto, EveryEncodingDrawsANewNonceNeverTheCurrentOne) {
  ScriptedRandom random;
  const Key32 key = sample_key();
  VaultHeader header = sample_header();
  // The first draw repeats the current nonce and must be drawn again.
  random.queued.push_back(std::vector<std::uint8_t>(12, 9));
  auto first = encode_vault_file(header, key, sample_data(), random);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(random.calls, 2);
  EXPECT_NE(first->header.nonce, header.nonce);
  auto second = encode_vault_file(first->header, key, sample_data(), random);
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second->header.nonce, first->header.nonce);
  EXPECT_FALSE(second->bytes == first->bytes);
}

TEST(VaultCrypto, EncodingRefusals) {
  const Key32 key = sample_key();
  {
    ScriptedRandom random;
    random.failure = "generator down";
    auto r = encode_vault_file(sample_header(), key, sample_data(), random);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(error_text(r.error()), "generator down");
  }
  {
    ScriptedRandom random;
    VaultHeader bad = sample_header();
    bad.version = 3;
    auto r = encode_vault_file(bad, key, sample_data(), random);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(error_text(r.error()), "Nepalaikoma seifo versija");
    EXPECT_EQ(random.calls, 0);
  }
  {
    ScriptedRandom random;
    VaultData data = sample_data();
    data.schema_version = 2;
    auto r = encode_vault_file(sample_header(), key, data, random);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(error_text(r.error()), "Nepalaikoma seifo duomenų schemos versija: 2");
  }
}

TEST(VaultCrypto, AnyChangeOrWrongKeyGivesTheOneMessage) {
  ScriptedRandom random;
  const Key32 key = sample_key();
  auto encoded = encode_vault_file(sample_header(), key, sample_data(), random);
  ASSERT_TRUE(encoded.ok());
  const std::vector<std::uint8_t> image(encoded->bytes.data(),
                                        encoded->bytes.data() + encoded->bytes.size());
  auto header_size = static_cast<std::size_t>(image[8]);

  auto expect_refused = [&](const std::vector<std::uint8_t>& changed, const Key32& k,
                            const std::string& what) {
    auto decoded = decode(changed, k);
    ASSERT_TRUE(decoded.parsed.ok()) << what << ": " << error_text(decoded.parsed.error());
    ASSERT_FALSE(decoded.data.ok()) << what;
    EXPECT_EQ(error_text(decoded.data.error()), kCannotOpen) << what;
  };
  expect_refused(image, sample_key(0x34), "wrong key");
  for (std::size_t at : {12 + header_size, image.size() / 2 + header_size / 2, image.size() - 17,
                         image.size() - 1}) {
    auto changed = image;
    changed[at] ^= 0x04;
    expect_refused(changed, key, "byte " + std::to_string(at));
  }
  // A header edit that leaves it valid: the same JSON with one more space.
  std::string text(image.begin() + 12,
                   image.begin() + 12 + static_cast<std::ptrdiff_t>(header_size));
  const auto at = text.find("\"requiresKeyfile\":true");
  ASSERT_NE(at, std::string::npos);
  std::string changed_text = text;
  changed_text.replace(at, 22, "\"requiresKeyfile\":true ");
  std::vector<std::uint8_t> reformatted(image.begin(), image.begin() + 8);
  const auto h = static_cast<std::uint32_t>(changed_text.size());
  for (int i = 0; i < 4; ++i) reformatted.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
  reformatted.insert(reformatted.end(), changed_text.begin(), changed_text.end());
  reformatted.insert(reformatted.end(),
                     image.begin() + 12 + static_cast<std::ptrdiff_t>(header_size), image.end());
  expect_refused(reformatted, key, "re-formatted header");

  // A payload shorter than a tag.
  std::vector<std::uint8_t> short_payload(
      image.begin(), image.begin() + 12 + static_cast<std::ptrdiff_t>(header_size) + 15);
  expect_refused(short_payload, key, "15-byte payload");
  std::vector<std::uint8_t> no_payload(
      image.begin(), image.begin() + 12 + static_cast<std::ptrdiff_t>(header_size));
  expect_refused(no_payload, key, "empty payload");
}

// A payload that authenticates but holds data of another schema version.
TEST(VaultCrypto, DecryptedSchemaVersionMustBeOne) {
  const Key32 key = sample_key();
  const std::string plain = R"({"schemaVersion":2,"categories":[],"entries":[]})";
  const std::string aad = "{}";
  std::array<std::uint8_t, 12> nonce{};
  std::vector<std::uint8_t> sealed(plain.size() + 16);
  ASSERT_TRUE(
      seal_payload(key, nonce, {reinterpret_cast<const std::uint8_t*>(aad.data()), aad.size()},
                   {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, sealed)
          .ok());
  auto data = decrypt_vault_data(
      sealed, {reinterpret_cast<const std::uint8_t*>(aad.data()), aad.size()}, nonce, key);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(error_text(data.error()), "Nepalaikoma seifo duomenų schemos versija: 2");
}

// Neither encoding nor decrypting (nor releasing what was decrypted) leaves a freed block that
// still holds an entry's password.
TEST(VaultCrypto, NoPlaintextSurvivesInFreedMemory) {
  const std::string marker = "MARKER-81d2-entry-password-never-in-freed-memory";
  ScriptedRandom random;
  const Key32 key = sample_key();
  VaultData data = sample_data(marker);
  testing::FreedMemoryProbe probe(marker);
  auto encoded = encode_vault_file(sample_header(), key, data, random);
  ASSERT_TRUE(encoded.ok());
  {
    auto decoded = decode(encoded->bytes.span(), key);
    ASSERT_TRUE(decoded.data.ok());
    EXPECT_EQ(decoded.data->entries[0].password.view(), marker);
  }
  EXPECT_EQ(probe.hits(), 0u);
}

class ExtensionRules : public ::testing::Test {
 protected:
  static VersionedExtension ext(std::uint32_t version = 1) {
    return {version, json::Value::object()};
  }
  static std::string fmt_name(int i) { return "ns" + std::to_string(100 + i); }
  static std::string name_of(std::size_t chars, std::string_view unit = "ą") {
    std::string name;
    for (std::size_t i = 0; i < chars; ++i) name += unit;
    return name;
  }
  static std::string message(const ExtensionEnvelope& envelope) {
    auto r = validate_extensions(envelope);
    return r.ok() ? "" : error_text(r.error());
  }
};

TEST_F(ExtensionRules, Limits) {
  ExtensionEnvelope envelope;
  EXPECT_EQ(message(envelope), "");
  envelope.schema_version = 2;
  EXPECT_EQ(message(envelope), "Nepalaikoma seifo plėtinių schemos versija: 2");

  ExtensionEnvelope many;
  for (int i = 0; i < 64; ++i) many.namespaces.emplace_back(fmt_name(i), ext());
  EXPECT_EQ(message(many), "");
  many.namespaces.emplace_back("z-last", ext());
  EXPECT_EQ(message(many), "Seife per daug plėtinių sričių");

  ExtensionEnvelope names;
  names.namespaces.emplace_back(name_of(128), ext());  // 128 two-byte characters
  EXPECT_EQ(message(names), "");
  names.namespaces[0].first = name_of(129, "a");
  EXPECT_EQ(message(names), "Netinkamas seifo plėtinio srities pavadinimas");
  names.namespaces[0].first = "";
  EXPECT_EQ(message(names), "Netinkamas seifo plėtinio srities pavadinimas");

  ExtensionEnvelope version;
  version.namespaces.emplace_back("org.example", ext(0));
  EXPECT_EQ(message(version), "Netinkama seifo plėtinio 'org.example' versija");
}

TEST_F(ExtensionRules, WrittenSizeLimitIsEightMebibytes) {
  auto envelope_with = [](std::size_t text_size) {
    ExtensionEnvelope envelope;
    json::Object object;
    object.insert_or_assign("t", json::Value::string(std::string(text_size, 'x')));
    envelope.namespaces.emplace_back("n",
                                     VersionedExtension{1, json::Value::object(std::move(object))});
    return envelope;
  };
  json::Writer writer(json::Layout::Compact);
  write_extension_envelope_json(writer, envelope_with(0));
  const std::size_t overhead = writer.text().size();
  EXPECT_EQ(message(envelope_with(MAX_EXTENSION_ENVELOPE_BYTES - overhead)), "");
  EXPECT_EQ(message(envelope_with(MAX_EXTENSION_ENVELOPE_BYTES - overhead + 1)),
            "Seifo plėtinių duomenys per dideli");
}

TEST_F(ExtensionRules, CheckedOnSaveAndOpenVaultEnvelopeFirst) {
  ScriptedRandom random;
  const Key32 key = sample_key();
  VaultData data = sample_data();
  data.entries[0].extensions.namespaces.emplace_back("entry.ns", ext(0));
  auto r = encode_vault_file(sample_header(), key, data, random);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(error_text(r.error()), "Netinkama seifo plėtinio 'entry.ns' versija");

  data.extensions.namespaces.emplace_back("vault.ns", ext(0));
  r = encode_vault_file(sample_header(), key, data, random);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(error_text(r.error()), "Netinkama seifo plėtinio 'vault.ns' versija");

  // On open: a payload whose entry envelope breaks a rule is refused after decryption.
  const std::string aad = "{}";
  std::array<std::uint8_t, 12> nonce{};
  VaultData bad = sample_data();
  bad.entries[0].extensions.namespaces.emplace_back("entry.ns", ext(0));
  const SecretText plain = write_vault_data_json(bad, json::Layout::Compact);
  std::vector<std::uint8_t> sealed(plain.size() + 16);
  ASSERT_TRUE(
      seal_payload(key, nonce, {reinterpret_cast<const std::uint8_t*>(aad.data()), aad.size()},
                   {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, sealed)
          .ok());
  auto opened = decrypt_vault_data(
      sealed, {reinterpret_cast<const std::uint8_t*>(aad.data()), aad.size()}, nonce, key);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(error_text(opened.error()), "Netinkama seifo plėtinio 'entry.ns' versija");
}

}  // namespace
}  // namespace kelvora::vault
