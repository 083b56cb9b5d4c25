#pragma once

#include "core/json/function_ref.h"
#include "core/random_source.h"
#include "core/result.h"
#include "vault/file_operations.h"
#include "vault/page_records.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

// The one way the open vault changes: `change` edits a full working copy of the session's data;
// the copy is swapped in and saved; on a failed save the previous data is put back. Every
// release of a copy wipes it (the secret types do). Runs the lock-file check first. The caller
// holds the session mutex for the whole call.
Result<VaultView> change_vault(VaultSession& session, FileOperations& files, RandomSource& random,
                               json::FunctionRef<Result<void>(VaultData&)> change);

// The same on the real file system.
Result<VaultView> change_vault(VaultSession& session, RandomSource& random,
                               json::FunctionRef<Result<void>(VaultData&)> change);

}  // namespace kelvora::vault
