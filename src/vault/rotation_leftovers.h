#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/timestamp.h"
#include "vault/file_operations.h"

namespace kelvora::vault {

// A backup rotation cut short (a crash, a full disk) leaves V.bak.tmp or V.bak.old behind. Once
// the save has verified V, such a file is settled so that the rotation can run again, and no
// state is lost: a file that holds nothing V or V.bak does not hold (the same bytes, or their
// beginning: a copy cut short) is removed; any other file, one that decrypts to an earlier state
// or one nothing vouches for, is kept under a new name beside the vault (see kept_file_name) and
// left to the user. A kept file is never overwritten and never removed.

// What a leftover is compared with: V's image as just verified and V.bak's image when it reads.
struct HeldImages {
  std::span<const std::uint8_t> vault;
  std::optional<std::vector<std::uint8_t>> backup;
};

// `leftover` with ".{UTC stamp}.kvl" appended (kelvora.kvl.bak.old.20261216T004817Z.kvl), and
// with "-2", "-3", ... before ".kvl" for the second and later attempts of the same second.
std::string kept_file_name(const std::string& leftover, Timestamp now, int attempt);

// Settles one leftover (absent: nothing to do). Returns the name it was kept under, if kept.
// A failure to remove or rename it is a text that names it.
Result<std::optional<std::string>> settle_rotation_leftover(FileOperations& files,
                                                            const std::string& leftover,
                                                            const HeldImages& held, Timestamp now);

// Settles V.bak.tmp and then V.bak.old beside `vault_path`, whose verified image is
// `vault_image`.
Result<void> settle_rotation_leftovers(FileOperations& files, const std::string& vault_path,
                                       std::span<const std::uint8_t> vault_image, Timestamp now);

// Removes the stale V.tmp of a vault that has just opened or verified. A vault opened under the
// name of another's backup (kelvora.kvl.bak) has as its V.tmp that vault's backup candidate
// (kelvora.kvl.bak.tmp), which may be the only copy of a state: it is settled as a rotation
// leftover against this vault's image instead, never removed unexamined.
Result<void> remove_stale_temp(FileOperations& files, const std::string& vault_path,
                               const std::string& temp_path, Timestamp now);

}  // namespace kelvora::vault
