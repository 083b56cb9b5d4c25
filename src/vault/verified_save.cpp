#include "vault/verified_save.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/unicode_text.h"
#include "vault/rotation_leftovers.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_header_json.h"
#include "vault/vault_lock.h"

namespace kelvora::vault {

namespace {

std::string shown(const std::string& path) {
  return display_path(path);
}

AppError wrapped(std::string_view template_text, const std::string& path, const AppError& error) {
  return AppError::message(
      fmt::format(fmt::runtime(template_text), shown(path), error_text(error)));
}

// The Io error of a failed step, kept as the system call reported it.
bool is_missing(const AppError& error) {
  return error.kind() == AppError::Kind::Io && error.os_code() == ENOENT;
}

// A vault file read back and decrypted with the key: its header and the whole image as read (in
// a secret buffer). The decrypted data is not kept.
struct VerifiedVaultFile {
  VaultHeader header;
  SecretBytes bytes;
};

// How an attempted restore after a failed replacement ended.
struct RestoreOutcome {
  enum class Kind { NotAttempted, Succeeded, Failed };
  Kind kind = Kind::NotAttempted;
  std::optional<AppError> error;  // set when Failed

  static RestoreOutcome not_attempted() { return {}; }
  static RestoreOutcome from(Result<void> restore) {
    if (restore.ok()) return {Kind::Succeeded, std::nullopt};
    return {Kind::Failed, std::move(restore).error()};
  }
};

// Reads, parses and decrypts the file; the decrypted data is wiped at once.
Result<VerifiedVaultFile> load_vault_file_with_key(FileOperations& files, const std::string& path,
                                                   const Key32& key, ReadBackBuffers& buffers) {
  SecretBytes image;
  KELVORA_TRY(files.read_secret_file_into(path, image));
  KELVORA_TRY_ASSIGN(ParsedVaultFile parsed, parse_vault_file(image.span()));
  // Only the proof that it decrypts and reads is kept; the plaintext is wiped at once.
  KELVORA_TRY(check_vault_payload(parsed.payload, parsed.header_bytes, parsed.params.nonce, key,
                                  buffers.image));
  VaultHeader header = std::move(parsed.header);
  return VerifiedVaultFile{std::move(header), std::move(image)};
}

// Checks the image read into `buffers.image` (equal to no known image), decrypting its payload
// where it lies; the plaintext is wiped before this returns.
Result<VaultHeader> check_read_image(const Key32& key, ReadBackBuffers& buffers) {
  KELVORA_TRY_ASSIGN(ParsedVaultFile parsed, parse_vault_file(buffers.image.span()));
  const Result<void> checked = check_vault_payload_in_place(
      writable_payload(buffers.image, parsed), parsed.header_bytes, parsed.params.nonce, key);
  // The payload may now be plaintext. Every byte beyond the size is zero already.
  buffers.image.resize(0);
  KELVORA_TRY(checked);
  return std::move(parsed.header);
}

// Checks a file that is byte for byte `known`, from the image in memory: the same parse and the
// same decryption give the same outcome. The records are read unless already checked, the
// plaintext going through `buffers.image` and wiped there.
Result<VaultHeader> check_known_image(const Key32& key, ReadBackBuffers::KnownImage& known,
                                      ReadBackBuffers& buffers) {
  KELVORA_TRY_ASSIGN(ParsedVaultFile parsed, parse_vault_file(known.bytes));
  if (known.checked) {
    KELVORA_TRY(
        authenticate_vault_payload(parsed.payload, parsed.header_bytes, parsed.params.nonce, key));
    return std::move(parsed.header);
  }
  KELVORA_TRY(check_vault_payload(parsed.payload, parsed.header_bytes, parsed.params.nonce, key,
                                  buffers.image));
  known.checked = true;
  return std::move(parsed.header);
}

}  // namespace

std::string sibling_path(const std::string& path, std::string_view suffix) {
  std::string sibling;
  sibling.reserve(path.size() + suffix.size());
  sibling.append(path);
  sibling.append(suffix);
  return sibling;
}

Result<VaultHeader> check_vault_file_with_key(FileOperations& files, const std::string& path,
                                              const Key32& key, ReadBackBuffers& buffers) {
  KELVORA_TRY_ASSIGN(
      const std::optional<std::size_t> equal,
      files.read_secret_file_unless_equal(path, buffers.known_bytes, buffers.image, buffers.piece));
  if (equal.has_value()) return check_known_image(key, buffers.known_images[*equal], buffers);
  return check_read_image(key, buffers);
}

namespace {

// The file decrypts with the key and carries exactly `expected` (compared as header JSON bytes).
Result<void> verify_saved_candidate(FileOperations& files, const std::string& path,
                                    const Key32& key, const VaultHeader& expected,
                                    ReadBackBuffers& buffers) {
  KELVORA_TRY_ASSIGN(VaultHeader loaded, check_vault_file_with_key(files, path, key, buffers));
  if (write_vault_header_json(loaded) != write_vault_header_json(expected)) {
    return AppError::message("Patvirtinto seifo antraštė neatitinka šifruoto kandidato");
  }
  return success();
}

// The report of a V.tmp found where the vault cannot vouch for it; touches nothing.
AppError stale_temp_error(FileOperations& files, const std::string& temp_path, const Key32& key,
                          const std::optional<AppError>& vault_error) {
  std::string suffix;
  if (vault_error.has_value()) {
    suffix = fmt::format(" Pagrindinio seifo klaida: {}.", error_text(*vault_error));
  }
  ReadBackBuffers buffers;
  if (load_vault_file_with_key(files, temp_path, key, buffers).ok()) {
    return AppError::message(
        fmt::format("Rasta galiojanti atkūrimo medžiaga '{}'. Ji nebuvo automatiškai perkelta.{}",
                    shown(temp_path), suffix));
  }
  // The candidate's own error says nothing the user can act on; the path does.
  return AppError::message(
      fmt::format("Rastas laikinas seifo failas '{}'; jis išsaugotas rankiniam atkūrimui.{}",
                  shown(temp_path), suffix));
}

// The verified current vault (none when V does not exist). Deletes a stale V.tmp only once V has
// verified with the key; otherwise reports it.
Result<std::optional<VerifiedVaultFile>> prepare_save(FileOperations& files,
                                                      const std::string& vault_path,
                                                      const std::string& temp_path,
                                                      const Key32& key, ReadBackBuffers& buffers) {
  const bool vault_exists = files.exists(vault_path);
  if (files.exists(temp_path)) {
    if (!vault_exists) return stale_temp_error(files, temp_path, key, std::nullopt);
    Result<VerifiedVaultFile> current = load_vault_file_with_key(files, vault_path, key, buffers);
    if (!current.ok()) return stale_temp_error(files, temp_path, key, current.error());
    // V vouches for itself, so the leftover candidate is no longer needed.
    KELVORA_TRY(remove_stale_temp(files, vault_path, temp_path, SystemClock().now()));
    return std::optional<VerifiedVaultFile>(std::move(current).value());
  }
  if (!vault_exists) return std::optional<VerifiedVaultFile>();
  KELVORA_TRY_ASSIGN(VerifiedVaultFile current,
                     load_vault_file_with_key(files, vault_path, key, buffers));
  return std::optional<VerifiedVaultFile>(std::move(current));
}

// Puts V.bak.old back as V.bak; refuses while V.bak exists.
Result<void> restore_previous_backup(FileOperations& files, const std::string& backup_path,
                                     const std::string& old_backup_path) {
  if (files.exists(backup_path)) {
    return AppError::message(
        fmt::format("Negalima atkurti ankstesnės atsarginės kopijos, nes '{}' vis dar egzistuoja",
                    shown(backup_path)));
  }
  return files.rename_no_replace(old_backup_path, backup_path);
}

AppError backup_replace_error(const AppError& error, const RestoreOutcome& outcome);

// Replaces V.bak with a verified copy of the current vault's bytes, first settling what an
// interrupted rotation left (V.bak.tmp, V.bak.old).
Result<void> rotate_backup(FileOperations& files, const std::string& vault_path,
                           const VerifiedVaultFile& current, const Key32& key,
                           ReadBackBuffers& buffers) {
  const std::string backup = sibling_path(vault_path, ".bak");
  const std::string candidate = sibling_path(vault_path, ".bak.tmp");
  const std::string old_backup = sibling_path(vault_path, ".bak.old");

  // C has just verified, so what an interrupted rotation left can be settled without losing a
  // state; the rotation then runs as usual.
  KELVORA_TRY(
      settle_rotation_leftovers(files, vault_path, current.bytes.span(), SystemClock().now()));

  const bool had_backup = files.exists(backup);
  if (had_backup) {
    Result<VaultHeader> existing = check_vault_file_with_key(files, backup, key, buffers);
    if (!existing.ok()) {
      return wrapped("Esama atsarginė kopija '{}' nėra galiojanti ir nebuvo pakeista: {}", backup,
                     existing.error());
    }
  }

  // The vault's bytes as they are, not re-encoded: the backup is the file that was verified.
  KELVORA_TRY(files.write_new_file(candidate, current.bytes.span()));
  KELVORA_TRY(verify_saved_candidate(files, candidate, key, current.header, buffers));

  if (had_backup) KELVORA_TRY(files.rename_no_replace(backup, old_backup));

  if (Result<void> renamed = files.rename_no_replace(candidate, backup); !renamed.ok()) {
    const RestoreOutcome outcome =
        had_backup ? RestoreOutcome::from(restore_previous_backup(files, backup, old_backup))
                   : RestoreOutcome::not_attempted();
    return backup_replace_error(renamed.error(), outcome);
  }

  Result<void> verified = verify_saved_candidate(files, backup, key, current.header, buffers);
  if (verified.ok()) {
    if (had_backup) {
      if (Result<void> removed = files.remove_file(old_backup); !removed.ok()) {
        return wrapped("Nepavyko pašalinti ankstesnės atsarginės kopijos '{}': {}", old_backup,
                       removed.error());
      }
    }
    return success();
  }

  // Move the unverifiable new backup aside before putting the previous one back.
  Result<void> moved_aside = files.rename_no_replace(backup, candidate);
  RestoreOutcome outcome = RestoreOutcome::not_attempted();
  if (had_backup) {
    if (!moved_aside.ok()) {
      outcome = {RestoreOutcome::Kind::Failed,
                 wrapped("Nepavyko išsaugoti naujos atsarginės kopijos kandidato '{}': {}",
                         candidate, moved_aside.error())};
    } else {
      outcome = RestoreOutcome::from(restore_previous_backup(files, backup, old_backup));
    }
  }
  return backup_replace_error(verified.error(), outcome);
}

AppError remove_unfinished_temp(FileOperations& files, const std::string& temp_path,
                                AppError error);

// Rebuilds V from V.bak: writes V.tmp, verifies that it carries the header from before the save,
// then renames it over V. On a failure V is as it was and no V.tmp of this call stays.
Result<void> restore_vault_from_backup(FileOperations& files, const std::string& backup_path,
                                       const std::string& vault_path, const Key32& key,
                                       const VaultHeader& previous_header) {
  // Rebuilt under V.tmp (free again: the save's rename took it) and renamed over V in one step,
  // so V is never missing: when the rebuild fails, V stays as it is.
  const std::string rebuilt = sibling_path(vault_path, ".tmp");
  KELVORA_TRY_ASSIGN(std::vector<std::uint8_t> backup, files.read_file(backup_path));
  // Created new: whatever appeared there meanwhile (a link included) is refused, not followed.
  if (Result<void> written = files.write_new_file(rebuilt, backup); !written.ok()) {
    return remove_unfinished_temp(files, rebuilt, std::move(written).error());
  }
  ReadBackBuffers buffers;
  if (Result<void> verified = verify_saved_candidate(files, rebuilt, key, previous_header, buffers);
      !verified.ok()) {
    return remove_unfinished_temp(files, rebuilt, std::move(verified).error());
  }
  return files.rename_replacing(rebuilt, vault_path);
}

// Removes the V.tmp this save wrote; returns `error`, extended when the removal fails.
AppError remove_unfinished_temp(FileOperations& files, const std::string& temp_path,
                                AppError error) {
  Result<void> removed = files.remove_file(temp_path);
  if (removed.ok() || is_missing(removed.error())) return error;
  return AppError::message(fmt::format("{}. Nepavyko pašalinti neužbaigto laikino failo '{}': {}",
                                       error_text(error), shown(temp_path),
                                       error_text(removed.error())));
}

AppError vault_replace_error(const AppError& error, const RestoreOutcome& outcome) {
  switch (outcome.kind) {
    case RestoreOutcome::Kind::NotAttempted:
      return AppError::message(fmt::format("Seifo pakeitimas nepavyko: {}", error_text(error)));
    case RestoreOutcome::Kind::Succeeded:
      return AppError::message(
          fmt::format("Seifo pakeitimas nepavyko: {}. Ankstesnis seifas atkurtas iš atsarginės "
                      "kopijos",
                      error_text(error)));
    case RestoreOutcome::Kind::Failed:
      break;
  }
  return AppError::message(
      fmt::format("Seifo pakeitimas nepavyko: {}. Ankstesnio seifo atkurti "
                  "nepavyko: {}",
                  error_text(error), error_text(*outcome.error)));
}

AppError backup_replace_error(const AppError& error, const RestoreOutcome& outcome) {
  switch (outcome.kind) {
    case RestoreOutcome::Kind::NotAttempted:
      return AppError::message(
          fmt::format("Atsarginės kopijos pakeitimas nepavyko: {}", error_text(error)));
    case RestoreOutcome::Kind::Succeeded:
      return AppError::message(
          fmt::format("Atsarginės kopijos pakeitimas nepavyko: {}. Ankstesnė atsarginė kopija "
                      "atkurta",
                      error_text(error)));
    case RestoreOutcome::Kind::Failed:
      break;
  }
  return AppError::message(
      fmt::format("Atsarginės kopijos pakeitimas nepavyko: {}. Ankstesnės "
                  "atsarginės kopijos atkurti nepavyko: {}",
                  error_text(error), error_text(*outcome.error)));
}

}  // namespace

Result<void> save_vault(VaultSession& session, FileOperations& files, RandomSource& random) {
  const std::string& vault_path = session.vault_path;
  const Key32& key = session.vault_key;

  KELVORA_TRY(check_vault_lock(session.vault_lock));
  KELVORA_TRY_ASSIGN(EncodedVaultFile encoded,
                     encode_vault_file(session.header, key, session.vault_data, random));

  const std::string temp_path = sibling_path(vault_path, ".tmp");
  const std::string backup_path = sibling_path(vault_path, ".bak");

  // One buffer serves every read-back of this save, V's in prepare_save included. The files it
  // reads are about the new image's size (the older ones a few bytes apart), so it is reserved
  // once with a sixteenth to spare instead of growing by a few bytes at a later read.
  ReadBackBuffers buffers;
  buffers.image.reserve(encoded.bytes.size() + encoded.bytes.size() / 16);
  KELVORA_TRY_ASSIGN(std::optional<VerifiedVaultFile> current,
                     prepare_save(files, vault_path, temp_path, key, buffers));

  if (Result<void> written = files.write_new_file(temp_path, encoded.bytes.span()); !written.ok()) {
    return remove_unfinished_temp(files, temp_path, std::move(written).error());
  }
  // The current vault's image was checked whole by prepare_save; the new one is checked at its
  // first read-back.
  buffers.know_image(encoded.bytes.span(), false);
  if (current.has_value()) buffers.know_image(current->bytes.span(), true);
  if (Result<void> verified =
          verify_saved_candidate(files, temp_path, key, encoded.header, buffers);
      !verified.ok()) {
    return remove_unfinished_temp(files, temp_path, std::move(verified).error());
  }
  if (current.has_value()) {
    if (Result<void> rotated = rotate_backup(files, vault_path, *current, key, buffers);
        !rotated.ok()) {
      return remove_unfinished_temp(files, temp_path, std::move(rotated).error());
    }
  }

  // rename(2) replaces V in one step: when it fails, V is the verified vault it was, so it is
  // left alone (rebuilding it from V.bak could only lose it). V.tmp is left where it is.
  if (Result<void> renamed = files.rename_replacing(temp_path, vault_path); !renamed.ok()) {
    return vault_replace_error(renamed.error(), RestoreOutcome::not_attempted());
  }
  // The new V does not read back: rebuild it from the backup just rotated.
  if (Result<void> verified =
          verify_saved_candidate(files, vault_path, key, encoded.header, buffers);
      !verified.ok()) {
    const RestoreOutcome outcome = current.has_value()
                                       ? RestoreOutcome::from(restore_vault_from_backup(
                                             files, backup_path, vault_path, key, current->header))
                                       : RestoreOutcome::not_attempted();
    return vault_replace_error(verified.error(), outcome);
  }

  session.header = std::move(encoded.header);
  return success();
}

Result<void> save_vault(VaultSession& session, RandomSource& random) {
  PosixFileOperations files;
  return save_vault(session, files, random);
}

}  // namespace kelvora::vault
