#pragma once

#include <string>

#include "core/result.h"

namespace kelvora::vault {

// The held lock file of an open vault: V + ".lock" with an exclusive open-file-description lock.
// Releasing unlocks and closes the descriptor; the file stays on disk.
class VaultLock {
 public:
  // Takes the lock for the vault at `vault_path`. A vault file with more than one name (hard
  // link) is refused: its names would not share one lock file.
  static Result<VaultLock> acquire(const std::string& vault_path);

  VaultLock(VaultLock&& other) noexcept;
  VaultLock& operator=(VaultLock&& other) noexcept;
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;
  ~VaultLock();

  const std::string& lock_path() const { return lock_path_; }
  int descriptor() const { return fd_; }
  void release() noexcept;

  // For tests of the handle check: adopts an arbitrary descriptor.
  static VaultLock adopt_for_test(std::string lock_path, int fd) {
    return VaultLock(std::move(lock_path), fd);
  }

 private:
  VaultLock(std::string lock_path, int fd) : lock_path_(std::move(lock_path)), fd_(fd) {}
  std::string lock_path_;
  int fd_ = -1;
};

// Proves that the lock file's descriptor is still a valid open file (fstat on it). Fails with
// "Seifo užrakto rankena '{}' nebegalioja: {}" and changes nothing.
Result<void> check_vault_lock(const VaultLock& lock);

}  // namespace kelvora::vault
