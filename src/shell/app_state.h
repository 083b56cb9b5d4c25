#pragma once

#include <optional>

#include "core/poisonable_mutex.h"
#include "shell/copied_text.h"
#include "vault/session_access.h"

namespace kelvora {

// The one application state, created empty at start and kept for the life of the process.
// Lock order: session before clipboard.
struct AppState {
  PoisonableMutex<std::optional<shell::CopiedText>> clipboard;
  vault::SessionSlot session;
  vault::LockGeneration lock_generation;
};

}  // namespace kelvora
