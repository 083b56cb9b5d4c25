#include "vault/vault_lock.h"

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "core/unicode_text.h"
#include "platform/file_lock.h"
#include "platform/system_error.h"

namespace kelvora::vault {

namespace {

std::string system_text(int os_code) {
  return error_text(AppError::io_code(os_code));
}

}  // namespace

Result<VaultLock> VaultLock::acquire(const std::string& vault_path) {
  std::string lock_path = vault_path + ".lock";
  int fd = -1;
  if (const int error = platform::open_lock_file(lock_path, fd); error != 0) {
    return AppError::message(fmt::format("Nepavyko atidaryti seifo užrakto failo '{}': {}",
                                         display_path(lock_path), system_text(error)));
  }
  if (const int error = platform::lock_whole_file(fd); error != 0) {
    platform::unlock_and_close(fd);
    // The lock belongs to the open file description, so this is also the answer when this
    // process already holds the vault open.
    if (error == EAGAIN || error == EACCES) {
      return AppError::message("Šis seifas jau atidarytas kitame Kelvora lange");
    }
    return AppError::message(fmt::format("Nepavyko išskirtinai užrakinti seifo '{}': {}",
                                         display_path(vault_path), system_text(error)));
  }
  // The lock file is named after the path, so a second name (hard link) of the same vault file
  // would have a lock of its own: two windows could open it at once, and each save (a new file
  // renamed over one name) would split it silently into two vaults.
  if (platform::link_count(vault_path) > 1) {
    platform::unlock_and_close(fd);
    return AppError::message(fmt::format(
        "Seifo failas '{}' turi kelis vardus (kietąsias nuorodas), todėl jį būtų galima atverti "
        "dviejuose languose ir pakeitimai išsiskirtų; palikite seifo failui vieną vardą",
        display_path(vault_path)));
  }
  return VaultLock(std::move(lock_path), fd);
}

VaultLock::VaultLock(VaultLock&& other) noexcept
    : lock_path_(std::move(other.lock_path_)), fd_(std::exchange(other.fd_, -1)) {}

VaultLock& VaultLock::operator=(VaultLock&& other) noexcept {
  if (this != &other) {
    release();
    lock_path_ = std::move(other.lock_path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

VaultLock::~VaultLock() {
  release();
}

void VaultLock::release() noexcept {
  // Unlock once and close once; the lock file stays on disk.
  platform::unlock_and_close(std::exchange(fd_, -1));
}

Result<void> check_vault_lock(const VaultLock& lock) {
  if (const int error = platform::descriptor_status(lock.descriptor()); error != 0) {
    return AppError::message(fmt::format("Seifo užrakto rankena '{}' nebegalioja: {}",
                                         display_path(lock.lock_path()), system_text(error)));
  }
  return success();
}

}  // namespace kelvora::vault
