#include "vault/rotation_leftovers.h"

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/unicode_text.h"

namespace kelvora::vault {

namespace {

// Attempts at a free kept name before giving up with the last EEXIST.
constexpr int kMaxKeptNameAttempts = 100;

// The same bytes as `image`, or a beginning of them (a copy cut short).
bool copy_of(std::span<const std::uint8_t> leftover, std::span<const std::uint8_t> image) {
  return leftover.size() <= image.size() &&
         std::equal(leftover.begin(), leftover.end(), image.begin());
}

bool held_elsewhere(std::span<const std::uint8_t> leftover, const HeldImages& held) {
  return copy_of(leftover, held.vault) ||
         (held.backup.has_value() && copy_of(leftover, *held.backup));
}

// A file beside the vault removed; a failure names it (a leftover that cannot be removed, such as
// one another user planted, blocks unlocks and saves until the user deals with it).
Result<void> remove_leftover(FileOperations& files, const std::string& path) {
  Result<void> removed = files.remove_file(path);
  if (removed.ok()) return removed;
  return AppError::message(fmt::format("Nepavyko pašalinti likusio failo '{}': {}",
                                       display_path(path), error_text(removed.error())));
}

// "20261216T004817Z": the RFC 3339 text of the whole second with its separators dropped.
std::string compact_stamp(Timestamp now) {
  std::string stamp;
  for (char ch : format_rfc3339(Timestamp{now.seconds, 0})) {
    if (ch != '-' && ch != ':') stamp.push_back(ch);
  }
  return stamp;
}

}  // namespace

std::string kept_file_name(const std::string& leftover, Timestamp now, int attempt) {
  if (attempt <= 1) return fmt::format("{}.{}.kvl", leftover, compact_stamp(now));
  return fmt::format("{}.{}-{}.kvl", leftover, compact_stamp(now), attempt);
}

Result<std::optional<std::string>> settle_rotation_leftover(FileOperations& files,
                                                            const std::string& leftover,
                                                            const HeldImages& held, Timestamp now) {
  if (!files.exists(leftover)) return std::optional<std::string>();
  // A leftover that cannot be read is not vouched for by anything: it is kept, not removed.
  Result<std::vector<std::uint8_t>> image = files.read_file(leftover);
  if (image.ok() && held_elsewhere(*image, held)) {
    KELVORA_TRY(remove_leftover(files, leftover));
    return std::optional<std::string>();
  }
  for (int attempt = 1;; ++attempt) {
    std::string kept = kept_file_name(leftover, now, attempt);
    Result<void> renamed = files.rename_no_replace(leftover, kept);
    if (renamed.ok()) return std::optional<std::string>(std::move(kept));
    const AppError& error = renamed.error();
    const bool taken = error.kind() == AppError::Kind::Io && error.os_code() == EEXIST;
    if (!taken || attempt == kMaxKeptNameAttempts) {
      return AppError::message(fmt::format("Nepavyko pervadinti likusio failo '{}': {}",
                                           display_path(leftover), error_text(error)));
    }
  }
}

Result<void> settle_rotation_leftovers(FileOperations& files, const std::string& vault_path,
                                       std::span<const std::uint8_t> vault_image, Timestamp now) {
  const std::string candidate = vault_path + ".bak.tmp";
  const std::string old_backup = vault_path + ".bak.old";
  if (!files.exists(candidate) && !files.exists(old_backup)) return success();

  HeldImages held{vault_image, std::nullopt};
  const std::string backup = vault_path + ".bak";
  if (files.exists(backup)) {
    // A V.bak that does not read vouches for nothing; the rotation reports it afterwards.
    if (auto read = files.read_file(backup); read.ok()) held.backup = std::move(read).value();
  }
  KELVORA_TRY(settle_rotation_leftover(files, candidate, held, now));
  KELVORA_TRY(settle_rotation_leftover(files, old_backup, held, now));
  return success();
}

Result<void> remove_stale_temp(FileOperations& files, const std::string& vault_path,
                               const std::string& temp_path, Timestamp now) {
  if (!vault_path.ends_with(".bak")) return remove_leftover(files, temp_path);
  KELVORA_TRY_ASSIGN(std::vector<std::uint8_t> image, files.read_file(vault_path));
  KELVORA_TRY(settle_rotation_leftover(files, temp_path, HeldImages{image, std::nullopt}, now));
  return success();
}

}  // namespace kelvora::vault
