#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/key32.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/file_operations.h"
#include "vault/session_access.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_header.h"
#include "vault/vault_records.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

inline constexpr std::size_t NEW_VAULT_SALT_BYTES = 16;
inline constexpr std::uint32_t DEFAULT_ARGON2_MEMORY_KIB = 65536;
inline constexpr std::uint32_t DEFAULT_ARGON2_ITERATIONS = 3;
inline constexpr std::uint32_t DEFAULT_ARGON2_LANES = 4;
inline constexpr std::array<std::string_view, 3> DEFAULT_CATEGORY_NAMES = {"Asmeniniai", "Darbas",
                                                                           "Bankai"};

// The Argon2id costs written into a new vault's header (tests lower them; the header carries
// them, so the vault opens with whatever it was created with).
struct NewVaultCosts {
  std::uint32_t memory_kib = DEFAULT_ARGON2_MEMORY_KIB;
  std::uint32_t iterations = DEFAULT_ARGON2_ITERATIONS;
  std::uint32_t lanes = DEFAULT_ARGON2_LANES;
};

// A vault file decrypted with a derived key. Destroying it zeroes the key and wipes the data.
struct OpenedVault {
  VaultHeader header;
  Key32 vault_key;
  VaultData vault_data;
};

// Reads a whole vault-sized file (the vault itself or a file beside it): a regular file, opened
// non-blocking so a FIFO cannot stall, read within the largest size a vault can have. Failures:
// the Io error of the failing call, "Seifo failo kelias '{}' nėra failas" for a directory,
// FIFO, socket or device, and EFBIG for a file too large to be a vault.
Result<std::vector<std::uint8_t>> read_vault_file_image(const std::string& path);
// The same into a secret buffer whose allocation is kept when large enough (see
// FileOperations::read_secret_file_into); on a failure it is empty.
Result<void> read_vault_file_into(const std::string& path, SecretBytes& content);
// read_vault_file_into for a file that is expected to be one of `candidates` byte for byte (see
// FileOperations::read_secret_file_unless_equal): read through `piece`, VAULT_READ_PIECE_BYTES
// at a time, and compared as it comes, so a file equal to one is never held whole.
Result<std::optional<std::size_t>> read_vault_file_unless_equal(
    const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
    SecretBytes& content, SecretBytes& piece);

// Writes a new vault at `vault_path` and returns its session (not installed). Takes the lock
// first; the password is wiped and the keyfile path released on every path; the first save
// never overwrites an existing file (it fails verifying it). On failure the lock is released and
// nothing of the new vault stays in memory. With `locks`, a lock that came since the call arrived
// stops it before the lock file and before the vault file are written ("Seifas užrakintas").
Result<VaultSession> create_vault_file(FileOperations& files, std::string vault_path,
                                       SecretText password, std::optional<std::string> keyfile_path,
                                       bool require_keyfile, RandomSource& random,
                                       const Clock& clock, const NewVaultCosts& costs = {},
                                       const LockWatch* locks = nullptr);
// The same on the real file system.
Result<VaultSession> create_vault_file(std::string vault_path, SecretText password,
                                       std::optional<std::string> keyfile_path,
                                       bool require_keyfile, RandomSource& random,
                                       const Clock& clock, const NewVaultCosts& costs = {});

// Opens the vault at `vault_path` and returns its session (not installed). Takes the lock first;
// deletes a leftover V.tmp once V opens (remove_stale_temp); when V fails but V.tmp or else V.bak
// opens with the same credentials, says so and names it, touching nothing (recovery_copies.h).
Result<VaultSession> open_vault(FileOperations& files, std::string vault_path, SecretText password,
                                std::optional<std::string> keyfile_path, RandomSource& random);
// The same on the real file system.
Result<VaultSession> open_vault(std::string vault_path, SecretText password,
                                std::optional<std::string> keyfile_path, RandomSource& random);

// Whether the vault at `vault_path` needs a keyfile, read from its header alone: no lock, no
// key derivation, no decryption.
Result<bool> read_vault_header(const std::string& vault_path);
// The same read, giving the whole header and its parameters.
Result<ReadVaultHeader> read_vault_file_header(const std::string& vault_path);

// The data of a new vault: schema 1, the three default categories with fresh identifiers made in
// order, no entries, the empty envelope.
Result<VaultData> new_vault_data(RandomSource& random);

}  // namespace kelvora::vault
