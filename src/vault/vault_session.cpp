#include <utility>

#include "vault/key_derivation.h"
#include "vault/page_records.h"
#include "vault/session_access.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_lock.h"

namespace kelvora::vault {

namespace {

AppError poisoned_error() {
  return AppError::message("Vidinė užrakto klaida");
}

AppError wrong_credentials() {
  return AppError::message("Neteisingas pagrindinis slaptažodis arba raktinis failas");
}

// The first three steps every session operation shares: the mutex, its mark, an open vault.
Result<SessionAccess::Guard> take_open_session(SessionSlot& slot) {
  std::optional<SessionAccess::Guard> guard = slot.lock();
  if (!guard.has_value()) return poisoned_error();
  if (!(*guard)->has_value()) return AppError::message("Seifas užrakintas");
  return std::move(*guard);
}

}  // namespace

Result<SessionAccess> with_session(SessionSlot& slot) {
  KELVORA_TRY_ASSIGN(SessionAccess::Guard guard, take_open_session(slot));
  return SessionAccess(std::move(guard));
}

Result<SessionSnapshot> snapshot_session(SessionSlot& slot) {
  KELVORA_TRY_ASSIGN(SessionAccess::Guard guard, take_open_session(slot));
  const VaultSession& session = **guard;
  KELVORA_TRY(check_vault_lock(session.vault_lock));
  return SessionSnapshot{session.session_id, session.header.requires_keyfile};
}

Result<SessionAccess> check_session_unchanged(SessionSlot& slot, const Uuid& expected) {
  KELVORA_TRY_ASSIGN(SessionAccess::Guard guard, take_open_session(slot));
  const VaultSession& session = **guard;
  if (session.session_id != expected) {
    return AppError::message("Seifo sesija pasikeitė; pakartokite veiksmą");
  }
  KELVORA_TRY(check_vault_lock(session.vault_lock));
  return SessionAccess(std::move(guard));
}

Result<VaultView> install_session(SessionSlot& slot, Result<VaultSession> opened,
                                  const LockGeneration& locks, std::uint64_t started_at) {
  if (!opened.ok()) return std::move(opened).error();
  VaultSession& fresh = opened.value();
  // The view first, so the previous vault is closed only once the new one is complete.
  VaultView view = build_vault_view(fresh.vault_data, fresh.header.requires_keyfile);

  std::optional<SessionAccess::Guard> guard = slot.lock();
  if (!guard.has_value()) {
    close_vault_session(fresh);
    return poisoned_error();
  }
  // Read under the mutex: a lock advances the count before it takes the mutex, so it either
  // shows here or closes this session right after it is installed.
  if (locks.current() != started_at) {
    close_vault_session(fresh);
    return AppError::message("Seifas užrakintas");
  }
  std::optional<VaultSession>& installed = **guard;
  if (installed.has_value()) close_vault_session(*installed);
  installed.reset();
  installed.emplace(std::move(fresh));
  return view;
}

Result<void> close_open_session(SessionSlot& slot) {
  // Taken whatever the poisoned mark says: only closing and wiping run on a poisoned slot.
  auto guard = slot.lock_ignoring_poison();
  const bool poisoned = slot.poisoned();
  std::optional<VaultSession>& installed = *guard;
  if (installed.has_value()) {
    close_vault_session(*installed);
    installed.reset();
  }
  if (poisoned) return poisoned_error();
  return success();
}

Result<void> verify_master_password(const VaultSession& session, SecretText password,
                                    std::optional<std::string> keyfile_path) {
  if (Result<void> checked = check_vault_lock(session.vault_lock); !checked.ok()) {
    wipe_password_buffer(password);
    return checked;
  }
  Result<HeaderParameters> params = validate_vault_header(session.header);
  if (!params.ok()) {
    wipe_password_buffer(password);
    return AppError::message("Nepavyko patikrinti atidaryto seifo antraštės");
  }
  // derive_vault_key consumes and wipes the password whatever its outcome.
  Result<Key32> derived = derive_vault_key(std::move(password), std::move(keyfile_path),
                                           session.header.requires_keyfile, params.value());
  if (!derived.ok()) {
    // Memory that could not be had says nothing about the password.
    if (derived.error() == derivation_out_of_memory_error()) return std::move(derived).error();
    return wrong_credentials();
  }
  Key32 key = std::move(derived).value();
  const bool same = key.equals(session.vault_key);
  key.zero();
  if (!same) return wrong_credentials();
  return success();
}

void close_vault_session(VaultSession& session) noexcept {
  // The lock goes last and even if wiping went wrong, so the file is never left locked.
  struct ReleaseLock {
    VaultLock& lock;
    ~ReleaseLock() { lock.release(); }
  } release_lock{session.vault_lock};

  std::string().swap(session.vault_path);
  std::string().swap(session.picked_path);
  session.header = VaultHeader{};
  session.vault_key.zero();
  session.vault_key.release();
  {
    // Moving out empties the session's copy; the moved-to one wipes every text as it dies.
    VaultData released = std::move(session.vault_data);
  }
  session.vault_data = VaultData{};
}

}  // namespace kelvora::vault
