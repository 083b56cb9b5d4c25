#pragma once

#include <vector>

#include "core/clock.h"
#include "core/random_source.h"
#include "core/result.h"
#include "interchange/imported_entry.h"
#include "vault/vault_records.h"

namespace kelvora::interchange {

inline constexpr std::size_t MAX_VAULT_ENTRIES = 100'000;
inline constexpr std::size_t MAX_VAULT_CATEGORIES = 10'000;

// Adds every imported login to the working copy as a new entry, matching categories by name
// under default full lower-casing (creating the missing ones, named as first met) and putting
// logins without a category into the first category. Changes only `data`.
Result<void> merge_import(vault::VaultData& data, std::vector<ImportedEntry> items,
                          const Clock& clock, RandomSource& random);

}  // namespace kelvora::interchange
