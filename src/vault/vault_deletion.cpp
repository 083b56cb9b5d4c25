#include "vault/vault_deletion.h"

#include <algorithm>

#include "vault/entry_editing.h"
#include "vault/session_access.h"
#include "vault/vault_change.h"

namespace kelvora::vault {

Result<VaultView> delete_entry_verified(VaultSession& session, FileOperations& files,
                                        RandomSource& random, const Uuid& id, SecretText password,
                                        std::optional<std::string> keyfile_path) {
  KELVORA_TRY(verify_master_password(session, std::move(password), std::move(keyfile_path)));
  return change_vault(session, files, random, [&](VaultData& data) -> Result<void> {
    auto it = std::find_if(data.entries.begin(), data.entries.end(),
                           [&](const Entry& e) { return e.id == id; });
    if (it == data.entries.end()) return entry_not_found_error();
    data.entries.erase(it);
    return success();
  });
}

Result<VaultView> delete_category_verified(VaultSession& session, FileOperations& files,
                                           RandomSource& random, const Uuid& id,
                                           SecretText password,
                                           std::optional<std::string> keyfile_path) {
  KELVORA_TRY(verify_master_password(session, std::move(password), std::move(keyfile_path)));
  return change_vault(session, files, random, [&](VaultData& data) -> Result<void> {
    auto it = std::find_if(data.categories.begin(), data.categories.end(),
                           [&](const Category& c) { return c.id == id; });
    if (it == data.categories.end()) return AppError::message("Kategorija nerasta");
    if (data.categories.size() == 1) {
      return AppError::message("Negalima ištrinti paskutinės kategorijos");
    }
    const bool used = std::any_of(data.entries.begin(), data.entries.end(),
                                  [&](const Entry& e) { return e.category_id == id; });
    if (used) {
      return AppError::message(
          "Kategorija nėra tuščia. Pirmiausia perkelkite arba ištrinkite jos įrašus");
    }
    data.categories.erase(it);
    return success();
  });
}

}  // namespace kelvora::vault
