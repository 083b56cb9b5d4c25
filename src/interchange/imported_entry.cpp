#include "interchange/imported_entry.h"

#include <fmt/format.h>

#include "vault/entry_editing.h"

namespace kelvora::interchange {

Result<ImportedEntry> validate_import_entry(ImportedEntry entry) {
  if (entry.title.empty()) {
    return AppError::message(
        "Kiekvienas importuojamas įrašas privalo turėti title arba name lauką");
  }
  if (entry.title.size() > vault::MAX_TITLE_BYTES ||
      entry.username.size() > vault::MAX_USERNAME_BYTES ||
      entry.password.size() > vault::MAX_PASSWORD_BYTES ||
      entry.url.size() > vault::MAX_URL_BYTES || entry.notes.size() > vault::MAX_NOTES_BYTES ||
      entry.totp_secret.size() > vault::MAX_TOTP_SECRET_BYTES) {
    return AppError::message("Importo laukas viršija leistiną dydį");
  }
  return entry;
}

AppError too_many_import_entries_error() {
  return AppError::message(
      fmt::format("Vienu metu galima importuoti ne daugiau kaip {} įrašų", MAX_IMPORT_ENTRIES));
}

}  // namespace kelvora::interchange
