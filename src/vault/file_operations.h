#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::vault {

// The file steps that saving a vault is made of, as a seam: the real files below, and in tests a
// layer that fails a chosen step. Every failure is the Io error of the system call that failed.
// Creates, renames and removals are durable when they return (the folder is synced too).
class FileOperations {
 public:
  virtual ~FileOperations() = default;

  // True when a metadata query on `path`, following links, succeeds; any failure is absence.
  virtual bool exists(const std::string& path) = 0;

  // The whole content of a regular file no larger than a vault can be.
  virtual Result<std::vector<std::uint8_t>> read_file(const std::string& path) = 0;

  // The same content into a secret buffer, for a file that is decrypted where it lies: `content`
  // holds exactly the file (its allocation is kept when large enough). The real files read
  // straight into it; this default goes through read_file, so a layer that fails read_file fails
  // this too.
  virtual Result<void> read_secret_file_into(const std::string& path, SecretBytes& content);

  // read_secret_file_into for a file expected to be byte for byte one of `candidates` (the first 64
  // count): the index
  // of the last candidate the file equals, or none. When none, `content` holds exactly the file as
  // read_secret_file_into leaves it; when one, `content` holds either the file or what it held
  // before (the real files read and compare piece by piece through `piece`, which then holds
  // the last piece, so an equal file is never held whole and `content` is not touched).
  // Failures are read_secret_file_into's. This default reads whole through read_secret_file_into,
  // so a layer that fails read_file fails this too.
  virtual Result<std::optional<std::size_t>> read_secret_file_unless_equal(
      const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
      SecretBytes& content, SecretBytes& piece);

  // Creates `path` new (an existing file or link is an error; mode 0600), writes all bytes,
  // flushes them to disk and closes it. A partly written file stays for the caller to handle.
  virtual Result<void> write_new_file(const std::string& path,
                                      std::span<const std::uint8_t> bytes) = 0;

  // Renames `from` to `to`, replacing `to` atomically when it exists.
  virtual Result<void> rename_replacing(const std::string& from, const std::string& to) = 0;

  // Renames `from` to `to`, failing (EEXIST) when `to` exists.
  virtual Result<void> rename_no_replace(const std::string& from, const std::string& to) = 0;

  // Removes `path`; ENOENT when there is nothing to remove.
  virtual Result<void> remove_file(const std::string& path) = 0;
};

// The real files.
class PosixFileOperations final : public FileOperations {
 public:
  bool exists(const std::string& path) override;
  Result<std::vector<std::uint8_t>> read_file(const std::string& path) override;
  Result<void> read_secret_file_into(const std::string& path, SecretBytes& content) override;
  Result<std::optional<std::size_t>> read_secret_file_unless_equal(
      const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
      SecretBytes& content, SecretBytes& piece) override;
  Result<void> write_new_file(const std::string& path,
                              std::span<const std::uint8_t> bytes) override;
  Result<void> rename_replacing(const std::string& from, const std::string& to) override;
  Result<void> rename_no_replace(const std::string& from, const std::string& to) override;
  Result<void> remove_file(const std::string& path) override;
};

// The Io error for a write_all answer (WROTE_ZERO_BYTES becomes "failed to write whole buffer").
AppError write_error(int code);

// Writes, flushes and closes a descriptor that create_new_file gave; closes it on every path.
Result<void> write_and_close(int fd, std::span<const std::uint8_t> bytes);

}  // namespace kelvora::vault
