#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/key32.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/file_operations.h"
#include "vault/vault_header.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

// Saving the open vault so that a file that decrypts with the session key stays on disk under one
// of the vault's names at every moment: the new image goes to V.tmp and is read back, the current
// vault is rotated into a verified V.bak (through V.bak.tmp and V.bak.old), then V.tmp replaces V
// atomically and is read back again; when the new V does not read back, V is rebuilt from V.bak
// (through V.tmp, so V is never missing).
// A leftover V.tmp is reported with its path and never promoted on its own; what an interrupted
// backup rotation left is settled by the next save once V verifies (rotation_leftovers.h).

// A vault file read back and decrypted with the key: its header and the whole image as read
// (in a secret buffer, whose memory the secret arena reuses from save to save). The decrypted
// data is not kept.
struct VerifiedVaultFile {
  VaultHeader header;
  SecretBytes bytes;
};

// What the read-backs of one save share, so that each reads and decrypts without allocating: one
// secret buffer that takes each file image as read and its payload decrypted where it lies (the
// file's bytes are overwritten by the plaintext, so a file is held once in memory), wiped after
// each decryption there and released wiped.
// It also remembers the images this save holds in memory (borrowed, outliving the buffers) and
// which of them have had their records read and checked. A file is read piece by piece through
// a small buffer while it stays equal to one of them, and is only held whole once it differs. A
// file byte for byte equal to one is decrypted (and so authenticated) from the image in memory:
// the records of a checked image are not read again, since the same bytes under the same key can
// only give the same outcome.
struct ReadBackBuffers {
  struct KnownImage {
    std::span<const std::uint8_t> bytes;
    bool checked = false;
  };

  SecretBytes image;
  SecretBytes piece;
  std::vector<KnownImage> known_images;
  // The same images' bytes, as the file reads compare them.
  std::vector<std::span<const std::uint8_t>> known_bytes;

  // `bytes` is an image that this save may read back; `checked`: its records have already
  // passed the check under the save's key.
  void know_image(std::span<const std::uint8_t> bytes, bool checked) {
    known_images.push_back({bytes, checked});
    known_bytes.push_back(bytes);
  }
};

// How an attempted restore after a failed replacement ended.
struct RestoreOutcome {
  enum class Kind { NotAttempted, Succeeded, Failed };
  Kind kind = Kind::NotAttempted;
  std::optional<AppError> error;  // set when Failed

  static RestoreOutcome not_attempted() { return {}; }
  static RestoreOutcome from(Result<void> restore);
};

// The path's text with `suffix` appended: no separator added, nothing removed
// (kelvora.kvl -> kelvora.kvl.bak, vault -> vault.tmp).
std::string sibling_path(const std::string& path, std::string_view suffix);

// Writes the session's vault data under its key to its path. On success the session's header is
// the header of the new file; on failure the session is exactly as it was given (the caller puts
// its previous data back). `random` supplies the new nonce.
Result<void> save_vault(VaultSession& session, FileOperations& files, RandomSource& random);
// The same on the real file system.
Result<void> save_vault(VaultSession& session, RandomSource& random);

// The steps of a save, each on its own for tests and for callers that need one of them.

// The verified current vault (none when V does not exist). Deletes a stale V.tmp only once V has
// verified with the key; otherwise reports it.
Result<std::optional<VerifiedVaultFile>> prepare_save(FileOperations& files,
                                                      const std::string& vault_path,
                                                      const std::string& temp_path,
                                                      const Key32& key);
// The same, decrypting V in the save's read-back buffer.
Result<std::optional<VerifiedVaultFile>> prepare_save(FileOperations& files,
                                                      const std::string& vault_path,
                                                      const std::string& temp_path,
                                                      const Key32& key, ReadBackBuffers& buffers);
// Create-new, write everything, flush, close.
Result<void> write_file_synced(FileOperations& files, const std::string& path,
                               std::span<const std::uint8_t> bytes);
// Reads, parses and decrypts the file; the decrypted data is wiped at once.
Result<VerifiedVaultFile> load_vault_file_with_key(FileOperations& files, const std::string& path,
                                                   const Key32& key);
// The same, decrypting in the save's read-back buffer (wiped after).
Result<VerifiedVaultFile> load_vault_file_with_key(FileOperations& files, const std::string& path,
                                                   const Key32& key, ReadBackBuffers& buffers);
// The same checks with the same errors, keeping only the header: the records are read and
// checked but not built.
Result<VaultHeader> check_vault_file_with_key(FileOperations& files, const std::string& path,
                                              const Key32& key, ReadBackBuffers& buffers);
// The file decrypts with the key and carries exactly `expected` (compared as header JSON bytes).
Result<void> verify_saved_candidate(FileOperations& files, const std::string& path,
                                    const Key32& key, const VaultHeader& expected);
Result<void> verify_saved_candidate(FileOperations& files, const std::string& path,
                                    const Key32& key, const VaultHeader& expected,
                                    ReadBackBuffers& buffers);
// Replaces V.bak with a verified copy of the current vault's bytes, first settling what an
// interrupted rotation left (V.bak.tmp, V.bak.old).
Result<void> rotate_backup(FileOperations& files, const std::string& vault_path,
                           const VerifiedVaultFile& current, const Key32& key);
Result<void> rotate_backup(FileOperations& files, const std::string& vault_path,
                           const VerifiedVaultFile& current, const Key32& key,
                           ReadBackBuffers& buffers);
// Puts V.bak.old back as V.bak; refuses while V.bak exists.
Result<void> restore_previous_backup(FileOperations& files, const std::string& backup_path,
                                     const std::string& old_backup_path);
// Rebuilds V from V.bak: writes V.tmp, verifies that it carries the header from before the save,
// then renames it over V. On a failure V is as it was and no V.tmp of this call stays.
Result<void> restore_vault_from_backup(FileOperations& files, const std::string& backup_path,
                                       const std::string& vault_path, const Key32& key,
                                       const VaultHeader& previous_header);
// Removes the V.tmp this save wrote; returns `error`, extended when the removal fails.
AppError remove_unfinished_temp(FileOperations& files, const std::string& temp_path,
                                AppError error);
// The report of a V.tmp found where the vault cannot vouch for it; touches nothing.
AppError stale_temp_error(FileOperations& files, const std::string& temp_path, const Key32& key,
                          const std::optional<AppError>& vault_error);
AppError vault_replace_error(const AppError& error, const RestoreOutcome& outcome);
AppError backup_replace_error(const AppError& error, const RestoreOutcome& outcome);

}  // namespace kelvora::vault
