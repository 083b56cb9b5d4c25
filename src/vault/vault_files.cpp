#include "vault/vault_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>

#include <fmt/format.h>

#include "core/base64.h"
#include "core/clock.h"
#include "core/unicode_text.h"
#include "core/uuid.h"
#include "platform/bounded_read.h"
#include "platform/system_error.h"
#include "vault/key_derivation.h"
#include "vault/payload_encryption.h"
#include "vault/recovery_copies.h"
#include "vault/rotation_leftovers.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"
#include "vault/verified_save.h"

namespace kelvora::vault {

namespace {

// No vault can be larger: the prefix, the largest header and the largest sealed payload.
constexpr std::uint64_t kMaxVaultFileBytes =
    VAULT_PREFIX_BYTES + MAX_VAULT_HEADER_BYTES + MAX_GCM_PLAINTEXT_BYTES + VAULT_TAG_BYTES;

template <std::size_t N>
Result<std::array<std::uint8_t, N>> random_bytes(RandomSource& random) {
  std::array<std::uint8_t, N> bytes{};
  KELVORA_TRY(random.fill(bytes));
  return bytes;
}

AppError vault_file_read_error(const std::string& path, const platform::ReadFailure& failure) {
  switch (failure.step) {
    case platform::ReadStep::NotRegular:
      return AppError::message(
          fmt::format("Seifo failo kelias '{}' nėra failas", display_path(path)));
    case platform::ReadStep::TooLarge:
      return AppError::io_code(EFBIG);
    default:
      return AppError::io_code(failure.os_code);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> read_vault_file_image(const std::string& path) {
  std::vector<std::uint8_t> image;
  platform::ReadFailure failure;
  if (platform::read_regular_file(path, kMaxVaultFileBytes, image, failure)) return image;
  return vault_file_read_error(path, failure);
}

namespace {

// Makes `content` exactly `size` bytes for a read that overwrites them all. What it holds is not
// zero-filled first: the read overwrites every byte it keeps and the shrinking after it zeroes
// the rest, so nothing of the old content stays (a save's read-backs pass one buffer of
// ciphertext from file to file). A buffer too small is emptied instead of copied into a larger
// one, which is exactly the file's size.
Result<void> size_for_read(SecretBytes& content, std::size_t size) {
  try {
    if (size > content.capacity()) {
      content.resize(0);
      content.reserve(size);
    }
    content.resize_for_overwrite(size);
  } catch (const std::bad_alloc&) {
    return AppError::io_code(ENOMEM);
  }
  return success();
}

// Reads the file from where it stands into `content` from `start` on; a file that shrank since
// it was opened gives the shorter content. Empty on a failure.
Result<void> read_rest_into(platform::RegularFile& file, SecretBytes& content, std::size_t start) {
  std::size_t count = 0;
  if (const int code = file.read_up_to(content.data() + start, content.size() - start, count);
      code != 0) {
    content.resize(0);
    return AppError::io_code(code);
  }
  content.resize(start + count);
  return success();
}

}  // namespace

Result<void> read_vault_file_into(const std::string& path, SecretBytes& content) {
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!platform::open_regular_file(path, kMaxVaultFileBytes, file, failure)) {
    content.resize(0);
    return vault_file_read_error(path, failure);
  }
  KELVORA_TRY(size_for_read(content, static_cast<std::size_t>(file.size())));
  return read_rest_into(file, content, 0);
}

Result<std::optional<std::size_t>> read_vault_file_unless_equal(
    const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
    SecretBytes& content, SecretBytes& piece) {
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!platform::open_regular_file(path, kMaxVaultFileBytes, file, failure)) {
    content.resize(0);
    return vault_file_read_error(path, failure);
  }
  const auto size = static_cast<std::size_t>(file.size());
  // The candidates that the file may still equal, one bit each.
  std::uint64_t alive = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(candidates.size(), 64); ++i) {
    if (candidates[i].size() == size) alive |= std::uint64_t{1} << i;
  }
  if (alive != 0) {
    try {
      piece.resize_for_overwrite(std::min(size, VAULT_READ_PIECE_BYTES));
    } catch (const std::bad_alloc&) {
      alive = 0;
    }
  }
  std::size_t offset = 0;
  while (alive != 0) {
    if (offset == size) {
      return std::optional<std::size_t>(63 - static_cast<std::size_t>(std::countl_zero(alive)));
    }
    const std::size_t wanted = std::min(piece.size(), size - offset);
    std::size_t count = 0;
    if (const int code = file.read_up_to(piece.data(), wanted, count); code != 0) {
      content.resize(0);
      return AppError::io_code(code);
    }
    const std::span<const std::uint8_t> read(piece.data(), count);
    std::uint64_t still = 0;
    for (std::uint64_t left = alive; left != 0; left &= left - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(left));
      if (std::ranges::equal(candidates[i].subspan(offset, count), read)) {
        still |= std::uint64_t{1} << i;
      }
    }
    if (count == wanted && still != 0) {
      alive = still;
      offset += count;
      continue;
    }
    // Different from every candidate, or shorter than it was: held whole after all. What was
    // read before this piece is any surviving candidate's start.
    const std::span<const std::uint8_t> start =
        candidates[static_cast<std::size_t>(std::countr_zero(alive))].first(offset);
    KELVORA_TRY(size_for_read(content, size));
    std::copy(start.begin(), start.end(), content.data());
    std::copy(read.begin(), read.end(), content.data() + offset);
    if (count < wanted) {
      content.resize(offset + count);
      return std::optional<std::size_t>();
    }
    KELVORA_TRY(read_rest_into(file, content, offset + count));
    return std::optional<std::size_t>();
  }
  KELVORA_TRY(size_for_read(content, size));
  KELVORA_TRY(read_rest_into(file, content, 0));
  return std::optional<std::size_t>();
}

Result<VaultData> new_vault_data(RandomSource& random) {
  VaultData data;
  data.schema_version = 1;
  data.categories.reserve(DEFAULT_CATEGORY_NAMES.size());
  for (const auto name : DEFAULT_CATEGORY_NAMES) {
    KELVORA_TRY_ASSIGN(Uuid id, new_uuid_v4(random));
    data.categories.push_back(Category{id, SecretText(name)});
  }
  data.extensions = ExtensionEnvelope{};
  return data;
}

Result<ReadVaultHeader> read_vault_file_header(const std::string& vault_path) {
  // Only the prefix and the header are read: a file that is not a vault is refused after its
  // first bytes, whatever its size.
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!file.open(vault_path, failure)) return vault_file_read_error(vault_path, failure);
  if (file.size() > kMaxVaultFileBytes) return AppError::io_code(EFBIG);
  std::array<std::uint8_t, VAULT_PREFIX_BYTES> prefix{};
  std::size_t count = 0;
  if (const int code = file.read_up_to(prefix.data(), prefix.size(), count); code != 0) {
    return AppError::io_code(code);
  }
  KELVORA_TRY_ASSIGN(const std::uint64_t header_size,
                     check_vault_file_prefix(std::span(prefix).first(count), file.size()));
  std::vector<std::uint8_t> header_bytes;
  try {
    header_bytes.resize(static_cast<std::size_t>(header_size));
  } catch (const std::bad_alloc&) {
    return AppError::io_code(ENOMEM);
  }
  if (const int code = file.read_up_to(header_bytes.data(), header_bytes.size(), count);
      code != 0) {
    return AppError::io_code(code);
  }
  // A file that shrank since it was opened no longer holds its declared header.
  if (count < header_bytes.size()) return AppError::message("Sugadinta seifo antraštė");
  return read_stored_vault_header(header_bytes);
}

Result<bool> read_vault_header(const std::string& vault_path) {
  KELVORA_TRY_ASSIGN(const ReadVaultHeader read, read_vault_file_header(vault_path));
  return read.header.requires_keyfile;
}

Result<VaultSession> create_vault_file(FileOperations& files, std::string vault_path,
                                       SecretText password, std::optional<std::string> keyfile_path,
                                       bool require_keyfile, RandomSource& random,
                                       const Clock& clock, const NewVaultCosts& costs,
                                       const LockWatch* locks) {
  // Every early return below drops the password (its buffer is wiped on release), the keyfile
  // path and, once taken, the lock.
  if (locks != nullptr) KELVORA_TRY(locks->check());
  KELVORA_TRY_ASSIGN(VaultLock lock, VaultLock::acquire(vault_path));
  KELVORA_TRY_ASSIGN(const auto salt, random_bytes<NEW_VAULT_SALT_BYTES>(random));
  KELVORA_TRY_ASSIGN(const auto nonce, random_bytes<VAULT_NONCE_BYTES>(random));

  VaultHeader header;
  header.version = 2;
  header.salt = encode_base64(salt);
  header.nonce = encode_base64(nonce);
  header.memory_kib = costs.memory_kib;
  header.iterations = costs.iterations;
  header.lanes = costs.lanes;
  header.requires_keyfile = require_keyfile;
  header.created_at = clock.now();

  KELVORA_TRY_ASSIGN(const HeaderParameters params, validate_vault_header(header));
  KELVORA_TRY_ASSIGN(Key32 key, derive_vault_key(std::move(password), std::move(keyfile_path),
                                                 require_keyfile, params));
  KELVORA_TRY_ASSIGN(VaultData data, new_vault_data(random));
  KELVORA_TRY_ASSIGN(const Uuid session_id, new_uuid_v4(random));

  VaultSession session{std::move(vault_path), std::move(header), std::move(data),
                       std::move(lock),       session_id,        std::move(key)};
  // A lock that came while the key was derived: nothing is written.
  if (locks != nullptr) KELVORA_TRY(locks->check());
  // On failure the session is released here: key zero-filled, data wiped, lock released.
  KELVORA_TRY(save_vault(session, files, random));
  return session;
}

Result<VaultSession> create_vault_file(std::string vault_path, SecretText password,
                                       std::optional<std::string> keyfile_path,
                                       bool require_keyfile, RandomSource& random,
                                       const Clock& clock, const NewVaultCosts& costs) {
  PosixFileOperations files;
  return create_vault_file(files, std::move(vault_path), std::move(password),
                           std::move(keyfile_path), require_keyfile, random, clock, costs);
}

Result<VaultSession> open_vault(FileOperations& files, std::string vault_path, SecretText password,
                                std::optional<std::string> keyfile_path, RandomSource& random) {
  KELVORA_TRY_ASSIGN(VaultLock lock, VaultLock::acquire(vault_path));

  // The key derived for V serves the copies beside it too when they share its header values.
  DerivedKeys keys;
  Result<OpenedVault> primary = AppError::message({});
  {
    // Read once and decrypted where it lies; released (wiped) as soon as the records are read.
    SecretBytes image;
    if (Result<void> read = files.read_secret_file_into(vault_path, image); !read.ok()) {
      primary = std::move(read).error();
    } else {
      primary = open_vault_image(image, keys, password, keyfile_path);
    }
  }

  const std::string temp_path = sibling_path(vault_path, ".tmp");
  if (!primary.ok()) {
    // A sound V.tmp or V.bak is named, never promoted.
    return name_recovery_copy(files, vault_path, std::move(primary).error(), keys, password,
                              keyfile_path);
  }

  if (files.exists(temp_path)) {
    KELVORA_TRY(remove_stale_temp(files, vault_path, temp_path, SystemClock().now()));
  }
  wipe_password_buffer(password);
  keyfile_path.reset();
  KELVORA_TRY_ASSIGN(const Uuid session_id, new_uuid_v4(random));
  OpenedVault& opened = primary.value();
  return VaultSession{std::move(vault_path),
                      std::move(opened.header),
                      std::move(opened.vault_data),
                      std::move(lock),
                      session_id,
                      std::move(opened.vault_key)};
}

Result<VaultSession> open_vault(std::string vault_path, SecretText password,
                                std::optional<std::string> keyfile_path, RandomSource& random) {
  PosixFileOperations files;
  return open_vault(files, std::move(vault_path), std::move(password), std::move(keyfile_path),
                    random);
}

}  // namespace kelvora::vault
