#include "vault/file_operations.h"

#include <algorithm>

#include "platform/durable_files.h"
#include "platform/file_status.h"
#include "vault/vault_files.h"

namespace kelvora::vault {

namespace {

Result<void> from_code(int code) {
  if (code != 0) return AppError::io_code(code);
  return success();
}

}  // namespace

AppError write_error(int code) {
  if (code == platform::WROTE_ZERO_BYTES) return AppError::io_text("failed to write whole buffer");
  return AppError::io_code(code);
}

Result<void> write_and_close(int fd, std::span<const std::uint8_t> bytes) {
  int code = platform::write_all(fd, bytes.data(), bytes.size());
  if (code != 0) {
    (void)platform::close_file(fd);
    return write_error(code);
  }
  code = platform::sync_file(fd);
  if (code != 0) {
    (void)platform::close_file(fd);
    return AppError::io_code(code);
  }
  return from_code(platform::close_file(fd));
}

Result<void> FileOperations::read_secret_file_into(const std::string& path, SecretBytes& content) {
  content.resize(0);
  KELVORA_TRY_ASSIGN(const std::vector<std::uint8_t> bytes, read_file(path));
  content.assign({bytes.data(), bytes.size()});
  return success();
}

Result<std::optional<std::size_t>> FileOperations::read_secret_file_unless_equal(
    const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
    SecretBytes& content, SecretBytes& /*piece*/) {
  KELVORA_TRY(read_secret_file_into(path, content));
  std::optional<std::size_t> equal;
  for (std::size_t i = 0; i < std::min<std::size_t>(candidates.size(), 64); ++i) {
    if (std::ranges::equal(candidates[i], content.span())) equal = i;
  }
  return equal;
}

bool PosixFileOperations::exists(const std::string& path) {
  return platform::path_exists(path);
}

Result<std::vector<std::uint8_t>> PosixFileOperations::read_file(const std::string& path) {
  return read_vault_file_image(path);
}

Result<void> PosixFileOperations::read_secret_file_into(const std::string& path,
                                                        SecretBytes& content) {
  return read_vault_file_into(path, content);
}

Result<std::optional<std::size_t>> PosixFileOperations::read_secret_file_unless_equal(
    const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
    SecretBytes& content, SecretBytes& piece) {
  return read_vault_file_unless_equal(path, candidates, content, piece);
}

Result<void> PosixFileOperations::write_new_file(const std::string& path,
                                                 std::span<const std::uint8_t> bytes) {
  int fd = -1;
  if (const int code = platform::create_new_file(path, fd); code != 0) {
    return AppError::io_code(code);
  }
  // The name exists from here on; make that durable with the content.
  KELVORA_TRY(write_and_close(fd, bytes));
  return from_code(platform::sync_parent_folder(path));
}

Result<void> PosixFileOperations::rename_replacing(const std::string& from, const std::string& to) {
  return from_code(platform::rename_replacing(from, to));
}

Result<void> PosixFileOperations::rename_no_replace(const std::string& from,
                                                    const std::string& to) {
  return from_code(platform::rename_no_replace(from, to));
}

Result<void> PosixFileOperations::remove_file(const std::string& path) {
  return from_code(platform::remove_file(path));
}

}  // namespace kelvora::vault
