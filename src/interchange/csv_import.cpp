#include <array>
#include <optional>

#include "core/unicode_text.h"
#include "interchange/csv_reader.h"
#include "interchange/import_formats.h"

namespace kelvora::interchange {
namespace {

// Fields in ImportedEntry order, each with its accepted header names by preference.
constexpr std::size_t kFieldCount = 7;
const std::array<std::vector<std::string_view>, kFieldCount> kCsvAliases = {{
    {"title", "name"},
    {"username", "user", "login"},
    {"password", "pass"},
    {"url", "website", "uri"},
    {"notes", "note", "comment"},
    {"category", "group", "folder"},
    {"totp_secret", "totpSecret", "otp"},
}};

SecretText& field_of(ImportedEntry& entry, std::size_t field) {
  std::array<SecretText*, kFieldCount> fields = {
      &entry.title, &entry.username, &entry.password,   &entry.url,
      &entry.notes, &entry.category, &entry.totp_secret};
  return *fields[field];
}

}  // namespace

Result<std::vector<ImportedEntry>> parse_csv_import(std::string_view text) {
  if (text.size() > MAX_IMPORT_FILE_BYTES) {
    return AppError::message("CSV importas per didelis (maks. 25 MB)");
  }
  CsvReader reader(text);
  // The header is matched as it streams: for each field the best (alias rank, column) seen; a
  // later column replaces it only with a better rank, so the leftmost of equals wins.
  struct Match {
    std::size_t rank;
    std::size_t column;
  };
  std::array<std::optional<Match>, kFieldCount> matches{};
  reader.next_record([&](std::size_t column, std::string_view cell) {
    const std::string_view name = trim_white_space(cell);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      const auto& aliases = kCsvAliases[field];
      for (std::size_t rank = 0; rank < aliases.size(); ++rank) {
        if (ascii_case_insensitive_equal(name, aliases[rank]) &&
            (!matches[field] || rank < matches[field]->rank)) {
          matches[field] = Match{rank, column};
        }
      }
    }
  });
  if (!matches[0]) return AppError::message("CSV privalo turėti title arba name stulpelį");

  std::vector<ImportedEntry> entries;
  while (true) {
    ImportedEntry entry;
    const bool more = reader.next_record([&](std::size_t column, std::string_view cell) {
      for (std::size_t field = 0; field < kFieldCount; ++field) {
        if (matches[field] && matches[field]->column == column) {
          field_of(entry, field) = trimmed_copy(cell);
        }
      }
    });
    if (!more) break;
    KELVORA_TRY_ASSIGN(ImportedEntry valid, validate_import_entry(std::move(entry)));
    if (entries.size() >= MAX_IMPORT_ENTRIES) return too_many_import_entries_error();
    entries.push_back(std::move(valid));
  }
  return entries;
}

}  // namespace kelvora::interchange
