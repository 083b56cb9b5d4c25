#pragma once

#include <cstddef>
#include <vector>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::interchange {

inline constexpr std::size_t MAX_IMPORT_FILE_BYTES = 25'000'000;
inline constexpr std::size_t MAX_IMPORT_ENTRIES = 10'000;
inline constexpr std::size_t MAX_IMPORT_CATEGORIES = 10'000;

// One login read from an import file: seven texts, each trimmed by the parser that built it;
// `category` is a category NAME (empty when the file gives none).
struct ImportedEntry {
  SecretText title;
  SecretText username;
  SecretText password;
  SecretText url;
  SecretText notes;
  SecretText category;
  SecretText totp_secret;
};

// A title, and every field within the entry editor's sizes (the category is not checked here).
Result<ImportedEntry> validate_import_entry(ImportedEntry entry);

// "Vienu metu galima importuoti ne daugiau kaip 10000 įrašų".
AppError too_many_import_entries_error();

}  // namespace kelvora::interchange
