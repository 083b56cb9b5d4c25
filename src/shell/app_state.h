#pragma once

#include <optional>

#include "core/poisonable_mutex.h"
#include "shell/copied_text.h"
#include "vault/entry_parts_reader.h"
#include "vault/part_threads.h"
#include "vault/session_access.h"

namespace kelvora {

// The one application state, created empty at start and kept for the life of the process.
// Lock order: session before clipboard.
struct AppState {
  PoisonableMutex<std::optional<shell::CopiedText>> clipboard;
  vault::SessionSlot session;
  vault::LockGeneration lock_generation;
  // The threads an unlock reads its records on and a lock releases them on, one for each core (a
  // run leaves out the one on its caller's core): started with the process, so that no unlock
  // waits for them to start once its key is derived.
  vault::PartThreads part_threads{vault::default_entry_parts()};
};

}  // namespace kelvora
