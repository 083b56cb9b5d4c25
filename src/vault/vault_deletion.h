#pragma once

#include <optional>
#include <string>

#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "vault/file_operations.h"
#include "vault/page_records.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

// Both re-check the master password (a full key derivation; the password is wiped on every
// path) before they look at `id`, then remove through the change procedure. The caller holds the
// session mutex.
Result<VaultView> delete_entry_verified(VaultSession& session, FileOperations& files,
                                        RandomSource& random, const Uuid& id, SecretText password,
                                        std::optional<std::string> keyfile_path);
Result<VaultView> delete_category_verified(VaultSession& session, FileOperations& files,
                                           RandomSource& random, const Uuid& id,
                                           SecretText password,
                                           std::optional<std::string> keyfile_path);

}  // namespace kelvora::vault
