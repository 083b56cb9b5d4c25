#include "vault/vault_change.h"

#include "vault/picked_path_texts.h"
#include "vault/verified_save.h"

namespace kelvora::vault {

Result<VaultView> change_vault(VaultSession& session, FileOperations& files, RandomSource& random,
                               json::FunctionRef<Result<void>(VaultData&)> change) {
  KELVORA_TRY(check_vault_lock(session.vault_lock));
  VaultData working = session.vault_data.clone();
  KELVORA_TRY(change(working));
  VaultData previous = std::exchange(session.vault_data, std::move(working));
  auto saved = save_vault(session, files, random);
  if (!saved.ok()) {
    // The new data is released (wiped) when `previous` takes its place.
    session.vault_data = std::move(previous);
    return name_as_picked(std::move(saved).error(), session.vault_path, session.picked_path);
  }
  return build_vault_view(session.vault_data, session.header.requires_keyfile);
}

Result<VaultView> change_vault(VaultSession& session, RandomSource& random,
                               json::FunctionRef<Result<void>(VaultData&)> change) {
  PosixFileOperations files;
  return change_vault(session, files, random, change);
}

}  // namespace kelvora::vault
