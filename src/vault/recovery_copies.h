#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/key32.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/file_operations.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_files.h"

namespace kelvora::vault {

// When the vault file cannot be opened (missing, unreadable, damaged), the copies beside it that
// a save leaves, V.tmp and V.bak, may still hold the vault. They are never promoted: the error
// names the one that opens with the same credentials, so the user knows what to open.

// Keys derived during one open, by the header values that decide them (salt, costs, whether a
// keyfile is mixed in): V and the copies a save made of it share these, so trying a copy costs a
// decryption, not a second key derivation.
class DerivedKeys {
 public:
  // The key for `parsed`, derived from copies of the password and keyfile path when no earlier
  // key was derived for the same values. It lives as long as this object.
  Result<const Key32*> key_for(const ParsedVaultFile& parsed, const SecretText& password,
                               const std::optional<std::string>& keyfile_path);

 private:
  // The header values a key depends on besides the password and keyfile.
  struct Inputs {
    std::vector<std::uint8_t> salt;
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t lanes = 0;
    bool requires_keyfile = false;
    bool operator==(const Inputs&) const = default;
  };
  struct Derived {
    Inputs inputs;
    Key32 key;
  };

  // A deque, so that a key handed out stays where it is when later ones are added.
  std::deque<Derived> derived_;
};

// Opens one file image with a key from `keys` (the password and keyfile path are only copied).
// The payload is decrypted where it lies in `image`, whose owner wipes it.
Result<OpenedVault> open_vault_image(SecretBytes& image, DerivedKeys& keys,
                                     const SecretText& password,
                                     const std::optional<std::string>& keyfile_path);

// The error of an open whose vault failed with `vault_error`: when V.tmp opens with these
// credentials, "Pagrindinio seifo atverti nepavyko: {}. Rasta galiojanti atkūrimo medžiaga '{}';
// ji nebuvo automatiškai perkelta"; else when V.bak does, the same with "Rasta galiojanti
// atsarginė kopija '{}'"; else `vault_error` unchanged. Nothing is moved or deleted.
AppError name_recovery_copy(FileOperations& files, const std::string& vault_path,
                            AppError vault_error, DerivedKeys& keys, const SecretText& password,
                            const std::optional<std::string>& keyfile_path);

// The suffixes of the copies tried, in order: ".tmp", ".bak".
std::vector<std::string> recovery_copy_suffixes();

// Whether the vault needs a keyfile, read from the header of V.tmp or else V.bak when V's own
// header cannot be read (`vault_error`, returned when neither copy's header reads either).
Result<bool> read_recovery_copy_header(const std::string& vault_path, AppError vault_error);

}  // namespace kelvora::vault
