#pragma once

// A vault of generated entries with realistic text lengths, shared by the benchmarks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/vault_files.h"
#include "vault/vault_records.h"

namespace kelvora::bench {

inline std::string numbered(const char* prefix, std::size_t i) {
  return std::string(prefix) + std::to_string(i);
}

inline vault::VaultData generated_vault_data(std::size_t entries, RandomSource& random) {
  vault::VaultData data = vault::new_vault_data(random).value();
  data.entries.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    vault::Entry e;
    e.id = new_uuid_v4(random).value();
    e.title = SecretText(numbered("Paskyra svetainėje numeris ", i));
    e.username = SecretText(numbered("vartotojas.", i) + "@pastas.example.lt");
    e.password = SecretText(numbered("Xq7!vR2#pL9$wK4&", i));
    e.url = SecretText(numbered("https://svetaine", i) + ".example.lt/prisijungti");
    e.notes = SecretText(i % 4 == 0 ? numbered("Atsakymas į saugos klausimą: ", i) : std::string());
    e.category_id = data.categories[i % data.categories.size()].id;
    e.updated_at = Timestamp{1714557600 + static_cast<std::int64_t>(i), 0};
    if (i % 2 == 0) e.password_changed_at = Timestamp{1700000000, 500000000};
    data.entries.push_back(std::move(e));
  }
  return data;
}

}  // namespace kelvora::bench
