#include "vault/vault_crypto.h"

#include <fmt/format.h>

#include <new>
#include <span>

#include "core/base64.h"
#include "vault/payload_encryption.h"
#include "vault/vault_header_json.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {

namespace {

constexpr std::string_view kCannotOpen =
    "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas";

// Unicode scalar values in valid UTF-8: every byte that does not continue a sequence.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

Result<void> check_schema_version(std::uint32_t version) {
  if (version != 1) {
    return AppError::message(fmt::format("Nepalaikoma seifo duomenų schemos versija: {}", version));
  }
  return success();
}

Result<void> validate_all_extensions(const VaultData& data) {
  KELVORA_TRY(validate_extensions(data.extensions));
  for (const Entry& entry : data.entries) KELVORA_TRY(validate_extensions(entry.extensions));
  return success();
}

AppError cannot_open() {
  return AppError::message(std::string(kCannotOpen));
}

// The outcome of an opening: a wrong key or a changed byte gives the one message, a buffer that
// cannot grow ENOMEM.
Result<void> opened_or_error(const auto& open) {
  bool opened = false;
  try {
    opened = open();
  } catch (const std::bad_alloc&) {
    return AppError::io_code(ENOMEM);
  }
  if (!opened) return cannot_open();
  return success();
}

// Decrypts into `plaintext`, kept by the caller.
Result<void> open_payload_into(std::span<const std::uint8_t> payload,
                               std::span<const std::uint8_t> associated,
                               std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                               const Key32& key, SecretBytes& plaintext) {
  return opened_or_error([&] { return open_payload(key, nonce, associated, payload, plaintext); });
}

// Reads the vault data from a decrypted payload and checks its schema version and every
// extension envelope. Releasing the data on a failure wipes every text it holds.
Result<VaultData> read_vault_plaintext(std::span<const std::uint8_t> plaintext) {
  KELVORA_TRY_ASSIGN(VaultData data, read_vault_data_json(plaintext));
  KELVORA_TRY(check_schema_version(data.schema_version));
  KELVORA_TRY(validate_all_extensions(data));
  return data;
}

// The checks of read_vault_plaintext with the same outcome, building no record.
Result<void> check_vault_plaintext(std::span<const std::uint8_t> plaintext) {
  const auto check_envelope = [](const ExtensionEnvelope& envelope) {
    return validate_extensions(envelope);
  };
  KELVORA_TRY_ASSIGN(
      const auto checked,
      check_vault_data_json(
          std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()),
          check_envelope));
  // The order of read_vault_plaintext: schema version, the vault's envelope, then the entries'.
  KELVORA_TRY(check_schema_version(checked.schema_version));
  KELVORA_TRY(validate_extensions(checked.extensions));
  if (checked.first_entry_extension_failure) return *checked.first_entry_extension_failure;
  return success();
}

}  // namespace

Result<void> validate_extensions(const ExtensionEnvelope& envelope) {
  if (envelope.schema_version != 1) {
    return AppError::message(
        fmt::format("Nepalaikoma seifo plėtinių schemos versija: {}", envelope.schema_version));
  }
  // An envelope without a namespace writes as a few dozen bytes: nothing more to check.
  if (envelope.namespaces.empty()) return success();
  if (envelope.namespaces.size() > MAX_EXTENSION_NAMESPACES) {
    return AppError::message("Seife per daug plėtinių sričių");
  }
  for (const auto& [name, extension] : envelope.namespaces) {
    const std::size_t chars = scalar_count(name);
    if (chars == 0 || chars > MAX_EXTENSION_NAME_CHARS) {
      return AppError::message("Netinkamas seifo plėtinio srities pavadinimas");
    }
    if (extension.schema_version == 0) {
      return AppError::message(fmt::format("Netinkama seifo plėtinio '{}' versija", name));
    }
  }
  // The written form may hold extension strings: it goes into a wiped buffer.
  json::Writer writer(json::Layout::Compact);
  write_extension_envelope_json(writer, envelope);
  const SecretText written = writer.take();
  if (written.size() > MAX_EXTENSION_ENVELOPE_BYTES) {
    return AppError::message("Seifo plėtinių duomenys per dideli");
  }
  return success();
}

Result<EncodedVaultFile> encode_vault_file(const VaultHeader& header, const Key32& key,
                                           const VaultData& data, RandomSource& random) {
  KELVORA_TRY_ASSIGN(const HeaderParameters current, validate_vault_header(header));

  std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce{};
  do {
    KELVORA_TRY(random.fill(nonce));
  } while (nonce == current.nonce);

  EncodedVaultFile encoded;
  encoded.header = header;
  encoded.header.version = 2;
  encoded.header.nonce = encode_base64(nonce);

  KELVORA_TRY(check_schema_version(data.schema_version));
  KELVORA_TRY(validate_all_extensions(data));

  const std::vector<std::uint8_t> header_json = write_vault_header_json(encoded.header);
  if (header_json.size() > MAX_VAULT_HEADER_BYTES) {
    return AppError::message("Seifo antraštė per didelė");
  }
  // The plaintext is written after room for the prefix and the header and sealed where it lies,
  // so the one buffer becomes the image. Wiped on every path once it exists (the buffer zeroes
  // itself when released).
  const std::span<const std::uint8_t> header_bytes = header_json;
  const std::size_t sealed_offset = VAULT_PREFIX_BYTES + header_bytes.size();
  // Sealed a piece at a time as the records are written, while each piece is still in the
  // cache (a large vault's text would have left it before one sealing of the whole read it
  // back): the same ciphertext and tag.
  PayloadSealer sealer(key, nonce, header_bytes);
  std::size_t sealed_end = sealed_offset;
  const auto seal_written = [&](std::span<char> text) {
    if (text.size() - sealed_end < VAULT_SEAL_PIECE_BYTES) return;
    sealer.seal_in_place(
        {reinterpret_cast<std::uint8_t*>(text.data()) + sealed_end, text.size() - sealed_end});
    sealed_end = text.size();
  };
  SecretText image;
  try {
    // The text's room as its writer reserves it (a sixteenth to spare), and the tag's.
    const std::size_t hint = vault_data_json_size_hint(data, json::Layout::Compact);
    image.reserve(sealed_offset + hint + hint / 16 + VAULT_TAG_BYTES);
    image.resize(sealed_offset);
    append_vault_data_json(data, json::Layout::Compact, image, seal_written);
  } catch (const std::bad_alloc&) {
    return AppError::message("Šifravimas nepavyko");
  }
  const std::size_t plaintext_size = image.size() - sealed_offset;
  if (header_json.size() > MAX_GCM_ASSOCIATED_BYTES || plaintext_size > MAX_GCM_PLAINTEXT_BYTES) {
    return AppError::message("Šifravimas nepavyko");
  }
  try {
    image.resize_for_overwrite(image.size() + VAULT_TAG_BYTES);
  } catch (const std::bad_alloc&) {
    return AppError::message("Šifravimas nepavyko");
  }
  encoded.bytes = SecretBytes::take_storage(std::move(image));
  const std::span<std::uint8_t> whole(encoded.bytes.data(), encoded.bytes.size());
  write_vault_file_prefix(header_bytes, whole);
  const std::size_t text_end = sealed_offset + plaintext_size;
  sealer.seal_in_place(whole.subspan(sealed_end, text_end - sealed_end));
  KELVORA_TRY(sealer.finish(whole.subspan(text_end).first<VAULT_TAG_BYTES>()));
  return encoded;
}

Result<VaultData> decrypt_vault_data(std::span<const std::uint8_t> payload,
                                     std::span<const std::uint8_t> associated,
                                     std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                     const Key32& key) {
  SecretBytes plaintext;
  KELVORA_TRY(open_payload_into(payload, associated, nonce, key, plaintext));
  // Released at return, which wipes it.
  return read_vault_plaintext(plaintext.span());
}

Result<void> authenticate_vault_payload(std::span<const std::uint8_t> payload,
                                        std::span<const std::uint8_t> associated,
                                        std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                        const Key32& key) {
  return opened_or_error([&] { return authenticate_payload(key, nonce, associated, payload); });
}

Result<VaultData> decrypt_vault_data_in_place(
    std::span<std::uint8_t> payload, std::span<const std::uint8_t> associated,
    std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce, const Key32& key) {
  const auto plaintext = open_payload_in_place(key, nonce, associated, payload);
  if (!plaintext) return cannot_open();
  return read_vault_plaintext(*plaintext);
}

Result<void> check_vault_payload(std::span<const std::uint8_t> payload,
                                 std::span<const std::uint8_t> associated,
                                 std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                 const Key32& key, SecretBytes& plaintext) {
  KELVORA_TRY(open_payload_into(payload, associated, nonce, key, plaintext));
  Result<void> checked = check_vault_plaintext(plaintext.span());
  plaintext.clear();
  return checked;
}

Result<void> check_vault_payload_in_place(std::span<std::uint8_t> payload,
                                          std::span<const std::uint8_t> associated,
                                          std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                                          const Key32& key) {
  const auto plaintext = open_payload_in_place(key, nonce, associated, payload);
  if (!plaintext) return cannot_open();
  return check_vault_plaintext(*plaintext);
}

}  // namespace kelvora::vault
