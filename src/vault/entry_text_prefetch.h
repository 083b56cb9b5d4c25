#pragma once

#include <cstddef>
#include <vector>

#include "vault/vault_records.h"

namespace kelvora::vault {

// A large vault's texts lie far beyond the caches and scattered (each in its own small block):
// a writer going through the entries asks for an entry's texts this many entries ahead, so they
// arrive while the ones before are written.
inline constexpr std::size_t ENTRY_TEXTS_AHEAD = 4;

// Always inlined: as a call with no visible effect it would be dropped.
[[gnu::always_inline]] inline void prefetch_entry_texts(const Entry& e) {
  __builtin_prefetch(e.title.data());
  __builtin_prefetch(e.username.data());
  __builtin_prefetch(e.password.data());
  __builtin_prefetch(e.url.data());
  __builtin_prefetch(e.notes.data());
  __builtin_prefetch(e.totp_secret.data());
}

// Asks for the texts of the entry ENTRY_TEXTS_AHEAD after entries[i], when there is one.
[[gnu::always_inline]] inline void prefetch_texts_ahead(const std::vector<Entry>& entries,
                                                        std::size_t i) {
  if (i + ENTRY_TEXTS_AHEAD < entries.size()) prefetch_entry_texts(entries[i + ENTRY_TEXTS_AHEAD]);
}

}  // namespace kelvora::vault
