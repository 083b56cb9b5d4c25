#pragma once

#include <vector>

#include "vault/part_threads.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// Wipes and frees every entry of `entries`, which is left empty. A large list is released in
// parts side by side on `threads` (when given): each entry's texts are blocks of their own, and
// releasing 100,000 entries one after another takes about 15 ms.
void release_entries(std::vector<Entry>& entries, PartThreads* threads) noexcept;

}  // namespace kelvora::vault
