#pragma once

#include <string>

#include "core/key32.h"
#include "core/uuid.h"
#include "vault/vault_header.h"
#include "vault/vault_lock.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// The open vault. Destroying it zeroes the key and every entry text, category name and
// extension string, and releases the lock (the lock file stays).
struct VaultSession {
  std::string vault_path;
  VaultHeader header;
  VaultData vault_data;
  VaultLock vault_lock;
  Uuid session_id;
  Key32 vault_key;
  // The vault file as the user named it (vault_path is its resolved form), for texts.
  std::string picked_path = {};
};

// What an asynchronous command keeps across a dialog.
struct SessionSnapshot {
  Uuid session_id;
  bool requires_keyfile = false;
};

}  // namespace kelvora::vault
