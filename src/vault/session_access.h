#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/poisonable_mutex.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

struct VaultView;

// The one place an open vault lives while the program runs (empty while locked).
using SessionSlot = PoisonableMutex<std::optional<VaultSession>>;

// Counts the locks run so far. A create or unlock call reads it when it arrives (before it waits
// in the task queue) and installs its session only if no lock ran since, so a lock that came
// while it was queued, its dialog stood or its key was being derived still wins.
class LockGeneration {
 public:
  std::uint64_t current() const noexcept { return count_.load(); }
  void advance() noexcept { count_.fetch_add(1); }

 private:
  std::atomic<std::uint64_t> count_{0};
};

// The lock count a create or unlock call saw when it arrived, for the steps that must not run
// once a lock has come since (writing a new vault's files).
struct LockWatch {
  const LockGeneration& locks;
  std::uint64_t arrived_at;
  // "Seifas užrakintas" once a lock has run since the call arrived.
  Result<void> check() const {
    if (locks.current() != arrived_at) return AppError::message("Seifas užrakintas");
    return success();
  }
};

// The open vault reached under the held session mutex. The caller's whole operation runs while
// this lives; the mutex is released when it is destroyed, on every path (an exception leaving
// the holder marks the mutex poisoned).
class SessionAccess {
 public:
  using Guard = SessionSlot::Guard;

  SessionAccess(SessionAccess&&) noexcept = default;
  SessionAccess& operator=(SessionAccess&&) = delete;
  SessionAccess(const SessionAccess&) = delete;
  SessionAccess& operator=(const SessionAccess&) = delete;

  VaultSession& session() noexcept { return **guard_; }
  const VaultSession& session() const noexcept { return **guard_; }
  VaultSession& operator*() noexcept { return session(); }
  VaultSession* operator->() noexcept { return &session(); }

 private:
  friend Result<SessionAccess> with_session(SessionSlot& slot);
  friend Result<SessionAccess> check_session_unchanged(SessionSlot& slot, const Uuid& expected);
  explicit SessionAccess(Guard guard) : guard_(std::move(guard)) {}
  // Guard's operator-> on a const object is not offered, hence mutable.
  mutable Guard guard_;
};

// Takes the session mutex (waiting as long as it takes) and returns it held with the open
// vault. "Vidinė užrakto klaida" when poisoned, "Seifas užrakintas" when no vault is open. Runs
// no lock-file check: the bodies that change the vault run check_vault_lock themselves.
Result<SessionAccess> with_session(SessionSlot& slot);

// What an asynchronous command keeps across a dialog, taken after the lock-file check; the mutex
// is released before this returns.
Result<SessionSnapshot> snapshot_session(SessionSlot& slot);

// After a dialog: the mutex held again, provided the session open now is the one with
// `expected` as its id ("Seifo sesija pasikeitė; pakartokite veiksmą" otherwise, even for the
// same file opened again) and its lock file still checks.
Result<SessionAccess> check_session_unchanged(SessionSlot& slot, const Uuid& expected);

// Installs the session that create or unlock made, closing any session open before, and returns
// its view (built before the mutex is taken). An error result is returned unchanged and leaves
// the open session as it is. With the mutex poisoned, the new session is closed again and the
// answer is "Vidinė užrakto klaida"; when `locks` moved past `started_at` (a lock ran while the
// session was being made) it is closed again and the answer is "Seifas užrakintas".
Result<VaultView> install_session(SessionSlot& slot, Result<VaultSession> opened,
                                  const LockGeneration& locks, std::uint64_t started_at);

// Re-checks the master password (and keyfile, when the vault needs one) against the open vault:
// derives with the session header's salt and costs and compares with the session key in
// constant time. A different key and every failure of the derivation (a keyfile missing or
// refused) give "Neteisingas pagrindinis slaptažodis arba raktinis failas", except memory the
// derivation could not have, which is passed on as its own text. The password is wiped on every
// path.
Result<void> verify_master_password(const VaultSession& session, SecretText password,
                                    std::optional<std::string> keyfile_path);

// Closes and wipes the installed session, if any, and empties the slot; also when the mutex is
// poisoned, since an open vault behind a locked screen is worse. That case still answers
// "Vidinė užrakto klaida".
Result<void> close_open_session(SessionSlot& slot);

// Ends a session: zero-fills the key, wipes every entry text, category name and extension string,
// and releases the lock (the lock file stays). Cannot fail. The session object remains, emptied.
void close_vault_session(VaultSession& session) noexcept;

}  // namespace kelvora::vault
