#include "vault/vault_files.h"

#include <cerrno>

#include <fmt/format.h>

#include "core/base64.h"
#include "core/clock.h"
#include "core/uuid.h"
#include "platform/bounded_read.h"
#include "platform/large_pages.h"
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
          fmt::format("Seifo failo kelias '{}' nėra failas", platform::display_path(path)));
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

Result<void> read_vault_file_image_into(const std::string& path, std::vector<std::uint8_t>& buffer,
                                        std::size_t& size) {
  platform::ReadFailure failure;
  if (platform::read_regular_file_into(path, kMaxVaultFileBytes, buffer, size, failure)) {
    return success();
  }
  return vault_file_read_error(path, failure);
}

Result<void> read_vault_file_into(const std::string& path, SecretBytes& content) {
  platform::RegularFile file;
  platform::ReadFailure failure;
  if (!platform::open_regular_file(path, kMaxVaultFileBytes, file, failure)) {
    content.resize(0);
    return vault_file_read_error(path, failure);
  }
  const auto size = static_cast<std::size_t>(file.size());
  try {
    // What the buffer holds is not zero-filled first: the read overwrites every byte it keeps
    // and the shrinking below zeroes the rest, so nothing of the old content stays (a save's
    // read-backs pass one buffer of ciphertext from file to file). A buffer too small is
    // emptied instead of copied into a larger one, which is exactly the file's size.
    if (size > content.capacity()) {
      content.resize(0);
      content.reserve(size);
    }
    content.resize_for_overwrite(size);
  } catch (const std::bad_alloc&) {
    return AppError::io_code(ENOMEM);
  }
  // Filled once, decrypted where it lies: tens of MiB at the largest vaults.
  platform::advise_huge_pages(content.data(), content.size());
  std::size_t count = 0;
  if (const int code = file.read_up_to(content.data(), content.size(), count); code != 0) {
    content.resize(0);
    return AppError::io_code(code);
  }
  // A file that shrank since it was opened gives the shorter content.
  content.resize(count);
  return success();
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

Result<OpenedVault> open_vault_candidate(std::span<const std::uint8_t> image, SecretText password,
                                         std::optional<std::string> keyfile_path) {
  auto parsed = parse_vault_file(image);
  if (!parsed.ok()) {
    wipe_password_buffer(password);
    return std::move(parsed).error();
  }
  KELVORA_TRY_ASSIGN(Key32 key, derive_vault_key(std::move(password), std::move(keyfile_path),
                                                 parsed->header.requires_keyfile, parsed->params));
  // A failure here releases the key, which zero-fills it.
  KELVORA_TRY_ASSIGN(VaultData data, decrypt_vault_data(parsed->payload, parsed->header_bytes,
                                                        parsed->params.nonce, key));
  return OpenedVault{std::move(parsed->header), std::move(key), std::move(data)};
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
                                       const Clock& clock, const NewVaultCosts& costs) {
  // Every early return below drops the password (its buffer is wiped on release), the keyfile
  // path and, once taken, the lock.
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
  // Its derivation needs only V's header: it starts at once and runs while V is read whole.
  DerivedKeys keys;
  if (const auto header = read_vault_file_header(vault_path); header.ok()) {
    keys.start(header.value(), password, keyfile_path);
  }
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
