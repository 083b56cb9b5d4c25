#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "vault/page_records.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// Largest accepted sizes in UTF-8 bytes; the title and category names count after trimming.
inline constexpr std::size_t MAX_TITLE_BYTES = 512;
inline constexpr std::size_t MAX_USERNAME_BYTES = 2048;
inline constexpr std::size_t MAX_PASSWORD_BYTES = 4096;
inline constexpr std::size_t MAX_URL_BYTES = 4096;
inline constexpr std::size_t MAX_NOTES_BYTES = 16384;
inline constexpr std::size_t MAX_TOTP_SECRET_BYTES = 512;
inline constexpr std::size_t MAX_CATEGORY_NAME_BYTES = 512;

// "Laukas „{label}“ viršija leistiną {limit} baitų dydį".
AppError field_too_long_error(std::string_view label, std::size_t limit);
// "Įrašas nerastas".
AppError entry_not_found_error();

// The trimmed name, once it is not empty, within its size, and unlike every other category's
// name under default full lower-casing (the category `left_out` is not compared).
Result<SecretText> validate_category_name(const std::vector<Category>& categories,
                                          const std::optional<Uuid>& left_out,
                                          std::string_view name);

// The edits, each applied to a working copy of the vault data.
Result<void> apply_entry_input(VaultData& data, EntryInput input, const Clock& clock,
                               RandomSource& random);
Result<void> apply_new_category(VaultData& data, std::string_view name, RandomSource& random);
Result<void> apply_category_rename(VaultData& data, const Uuid& id, std::string_view name);

// The first entry with `id`, in vault order.
const Entry* find_entry(const VaultData& data, const Uuid& id);

}  // namespace kelvora::vault
