#pragma once

#include <optional>
#include <string>

#include "core/key32.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/vault_file_layout.h"

namespace kelvora::vault {

// Argon2id (version 0x13, the header's lanes computed on the calling thread alone, no secret
// value, no associated data) over the password's UTF-8 bytes, or, when `requires_keyfile`, over
// the password bytes, one 0x00 byte and the keyfile's 32 bytes. The password is consumed and wiped
// on every path; the keyfile path is only released (it is ignored when no keyfile is required).
// The library's memory failing is derivation_out_of_memory_error(); its other failures carry the
// library's own text.
Result<Key32> derive_vault_key(SecretText password, std::optional<std::string> keyfile_path,
                               bool requires_keyfile, const HeaderParameters& params);

// "Nepakanka atminties seifo raktui apskaičiuoti": the derivation's memory could not be had. Not
// a wrong password: the re-check of the master password passes it on as it is.
AppError derivation_out_of_memory_error();

// Zeroes a password or keyfile buffer and releases it (for callers that refuse before handing a
// password to derive_vault_key).
void wipe_password_buffer(SecretText& buffer) noexcept;
void wipe_password_buffer(SecretBytes& buffer) noexcept;

}  // namespace kelvora::vault
