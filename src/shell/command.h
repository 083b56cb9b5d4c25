#pragma once

#include <cstdint>
#include <string_view>

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/app_state.h"
#include "shell/host.h"
#include "shell/vault_costs.h"

namespace kelvora::shell {

class TaskPool;

// What every command body may reach: the one AppState, the window's services, the task pool.
struct CommandContext {
  AppState& state;
  Host& host;
  TaskPool& tasks;
  // The Argon2id costs that create_vault writes into new vaults.
  VaultCosts new_vault_costs{};
  // The name of the command being served, set by the dispatcher (the argument readers name it
  // in their texts); it points into the command table, which lives for the whole process.
  std::string_view command{};
  // The lock count when the call arrived, set by the dispatcher on the UI thread: a lock that
  // comes after it, even while the call still waits in the task queue, wins over the call.
  std::uint64_t locks_at_arrival = 0;
};

// A command: reads its arguments from the payload (any JSON value; readers refuse a non-object),
// runs its body and returns the reply as JSON text, or the error that becomes the one text.
// Argument strings may be moved out of the payload.
using CommandHandler = Result<SecretText> (*)(CommandContext& context, json::Value& payload);

struct CommandSpec {
  std::string_view name;
  bool asynchronous;  // true: runs on the task pool and may show a native dialog
  CommandHandler handler;
};

}  // namespace kelvora::shell
