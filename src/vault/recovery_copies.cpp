#include "vault/recovery_copies.h"

#include <fmt/format.h>

#include "core/unicode_text.h"
#include "vault/key_derivation.h"
#include "vault/vault_crypto.h"
#include "vault/verified_save.h"

namespace kelvora::vault {

namespace {

// The copies tried, in order, with the text that names each.
struct RecoveryCopy {
  std::string_view suffix;
  std::string_view found;
};
constexpr RecoveryCopy kRecoveryCopies[] = {
    {".tmp", "Rasta galiojanti atkūrimo medžiaga '{}'"},
    {".bak", "Rasta galiojanti atsarginė kopija '{}'"},
};

}  // namespace

Result<const Key32*> DerivedKeys::key_for(const ParsedVaultFile& parsed, const SecretText& password,
                                          const std::optional<std::string>& keyfile_path) {
  Inputs inputs{parsed.params.salt, parsed.params.memory_kib, parsed.params.iterations,
                parsed.params.lanes, parsed.header.requires_keyfile};
  for (const Derived& known : derived_) {
    if (known.inputs == inputs) return &known.key;
  }
  KELVORA_TRY_ASSIGN(Key32 key, derive_vault_key(password.clone(), keyfile_path,
                                                 parsed.header.requires_keyfile, parsed.params));
  derived_.push_back(Derived{std::move(inputs), std::move(key)});
  return &derived_.back().key;
}

Result<OpenedVault> open_vault_image(SecretBytes& image, DerivedKeys& keys,
                                     const SecretText& password,
                                     const std::optional<std::string>& keyfile_path) {
  KELVORA_TRY_ASSIGN(ParsedVaultFile parsed, parse_vault_file(image.span()));
  KELVORA_TRY_ASSIGN(const Key32* key, keys.key_for(parsed, password, keyfile_path));
  KELVORA_TRY_ASSIGN(VaultData data,
                     decrypt_vault_data_in_place(writable_payload(image, parsed),
                                                 parsed.header_bytes, parsed.params.nonce, *key));
  return OpenedVault{std::move(parsed.header), key->clone(), std::move(data)};
}

std::vector<std::string> recovery_copy_suffixes() {
  std::vector<std::string> suffixes;
  for (const RecoveryCopy& copy : kRecoveryCopies) suffixes.emplace_back(copy.suffix);
  return suffixes;
}

AppError name_recovery_copy(FileOperations& files, const std::string& vault_path,
                            AppError vault_error, DerivedKeys& keys, const SecretText& password,
                            const std::optional<std::string>& keyfile_path) {
  for (const RecoveryCopy& copy : kRecoveryCopies) {
    const std::string path = sibling_path(vault_path, copy.suffix);
    if (!files.exists(path)) continue;
    SecretBytes image;
    if (!files.read_secret_file_into(path, image).ok()) continue;
    // Only whether it opens matters; the opened copy is released (wiped) at once.
    if (!open_vault_image(image, keys, password, keyfile_path).ok()) continue;
    return AppError::message(fmt::format(
        "Pagrindinio seifo atverti nepavyko: {}. {}; ji nebuvo automatiškai perkelta",
        error_text(vault_error), fmt::format(fmt::runtime(copy.found), display_path(path))));
  }
  return vault_error;
}

Result<bool> read_recovery_copy_header(const std::string& vault_path, AppError vault_error) {
  for (const RecoveryCopy& copy : kRecoveryCopies) {
    if (auto requires_keyfile = read_vault_header(sibling_path(vault_path, copy.suffix));
        requires_keyfile.ok()) {
      return requires_keyfile;
    }
  }
  return vault_error;
}

}  // namespace kelvora::vault
