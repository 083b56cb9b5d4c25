#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/durable_files.h"
#include "vault/file_operations.h"

namespace kelvora::testing {

// The steps a save is made of, each counted on its own. A write_new_file call is three steps:
// Create, Write and Flush.
enum class FileStep { Read, Create, Write, Flush, Rename, RenameNoReplace, Remove };
inline constexpr std::size_t kFileStepCount = 7;

inline const char* step_name(FileStep step) {
  static constexpr std::array<const char*, kFileStepCount> names = {
      "read", "create", "write", "flush", "rename", "rename-no-replace", "remove"};
  return names[static_cast<std::size_t>(step)];
}

// Real files, with chosen steps failing: the n-th call (from 1) of a step fails with an errno
// value. A failing Create creates nothing; a failing Write leaves the first half of the bytes
// in the new file (platform::WROTE_ZERO_BYTES gives the zero-length-write error); a failing Flush
// leaves all bytes written but unflushed; the other steps fail before touching anything. A read
// can also be answered with other bytes, as if the disk had returned them.
class FaultInjectingFileOperations final : public vault::FileOperations {
 public:
  void fail(FileStep step, int nth, int code) { faults_[{step, nth}] = code; }
  void substitute_read(int nth, std::vector<std::uint8_t> bytes) {
    substitutes_[nth] = std::move(bytes);
  }
  int calls(FileStep step) const { return counts_[static_cast<std::size_t>(step)]; }

  bool exists(const std::string& path) override { return real_.exists(path); }

  Result<std::vector<std::uint8_t>> read_file(const std::string& path) override {
    const int nth = count(FileStep::Read);
    if (const int code = fault(FileStep::Read, nth); code != 0) return AppError::io_code(code);
    if (auto found = substitutes_.find(nth); found != substitutes_.end()) return found->second;
    return real_.read_file(path);
  }

  Result<void> write_new_file(const std::string& path,
                              std::span<const std::uint8_t> bytes) override {
    if (const int code = fault(FileStep::Create, count(FileStep::Create)); code != 0) {
      return AppError::io_code(code);
    }
    int fd = -1;
    if (const int code = platform::create_new_file(path, fd); code != 0) {
      return AppError::io_code(code);
    }
    if (const int code = fault(FileStep::Write, count(FileStep::Write)); code != 0) {
      (void)platform::write_all(fd, bytes.data(), bytes.size() / 2);
      (void)platform::close_file(fd);
      return vault::write_error(code);
    }
    if (const int code = fault(FileStep::Flush, count(FileStep::Flush)); code != 0) {
      (void)platform::write_all(fd, bytes.data(), bytes.size());
      (void)platform::close_file(fd);
      return AppError::io_code(code);
    }
    KELVORA_TRY(vault::write_and_close(fd, bytes));
    if (const int code = platform::sync_parent_folder(path); code != 0) {
      return AppError::io_code(code);
    }
    return success();
  }

  Result<void> rename_replacing(const std::string& from, const std::string& to) override {
    if (const int code = fault(FileStep::Rename, count(FileStep::Rename)); code != 0) {
      return AppError::io_code(code);
    }
    return real_.rename_replacing(from, to);
  }

  Result<void> rename_no_replace(const std::string& from, const std::string& to) override {
    if (const int code = fault(FileStep::RenameNoReplace, count(FileStep::RenameNoReplace));
        code != 0) {
      return AppError::io_code(code);
    }
    return real_.rename_no_replace(from, to);
  }

  Result<void> remove_file(const std::string& path) override {
    if (const int code = fault(FileStep::Remove, count(FileStep::Remove)); code != 0) {
      return AppError::io_code(code);
    }
    return real_.remove_file(path);
  }

 private:
  int count(FileStep step) { return ++counts_[static_cast<std::size_t>(step)]; }
  int fault(FileStep step, int nth) const {
    auto found = faults_.find({step, nth});
    return found == faults_.end() ? 0 : found->second;
  }

  vault::PosixFileOperations real_;
  std::map<std::pair<FileStep, int>, int> faults_;
  std::map<int, std::vector<std::uint8_t>> substitutes_;
  std::array<int, kFileStepCount> counts_{};
};

}  // namespace kelvora::testing
