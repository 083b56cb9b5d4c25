#include "shell/dispatcher.h"

#include <algorithm>
#include <exception>
#include <new>

#include "config/command_permissions.h"
#include "core/json/tree.h"
#include "shell/command_table.h"
#include "shell/dispatcher_texts.h"
#include "shell/task_pool.h"

namespace kelvora::shell {

Replier::Replier(std::string_view command, std::unique_ptr<ReplySink> sink)
    : command_(command), sink_(std::move(sink)) {}

Replier::~Replier() {
  if (sink_ == nullptr) return;
  try {
    reject(unanswered_call_text(command_));
  } catch (...) {
    // Building the text failed (out of memory); answer with what needs no allocation.
    reject({});
  }
}

void Replier::resolve(SecretText reply_json) noexcept {
  if (sink_ == nullptr) return;
  std::unique_ptr<ReplySink> sink = std::move(sink_);
  try {
    sink->resolve(std::move(reply_json));
  } catch (...) {
    // A sink must not throw; if one does, the call has been handed over as far as it can be.
  }
}

void Replier::reject(std::string error_text) noexcept {
  if (sink_ == nullptr) return;
  std::unique_ptr<ReplySink> sink = std::move(sink_);
  try {
    sink->reject(std::move(error_text));
  } catch (...) {
  }
}

void Replier::answer(Result<SecretText> outcome) noexcept {
  if (outcome.ok()) {
    resolve(std::move(outcome).value());
    return;
  }
  try {
    reject(error_text(outcome.error()));
  } catch (...) {
    reject({});
  }
}

namespace {

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
  auto it = std::find_if(table.begin(), table.end(),
                         [name](const CommandSpec& spec) { return spec.name == name; });
  return it == table.end() ? nullptr : &*it;
}

// Parses the payload, runs the body (which reads its arguments first) and answers the call.
// Nothing escapes: an unexpected fault rejects the call.
void run_command(const CommandSpec& spec, CommandContext& context, SecretText payload_json,
                 Replier& replier) noexcept {
  try {
    Result<json::Value> payload = json::parse_value(payload_json.view());
    payload_json.wipe();
    if (!payload.ok()) {
      replier.reject(malformed_payload_text(spec.name, error_text(payload.error())));
      return;
    }
    Result<SecretText> outcome = spec.handler(context, payload.value());
    replier.answer(std::move(outcome));
  } catch (const std::bad_alloc&) {
    replier.reject(command_out_of_memory_text(spec.name));
  } catch (...) {
    replier.reject(command_fault_text(spec.name));
  }
}

}  // namespace

bool dispatch_command(std::span<const CommandSpec> table, CommandContext context,
                      std::string_view name, SecretText payload_json, Replier& replier) {
  const CommandSpec* spec = find_command(table, name);
  if (spec == nullptr) return false;
  context.command = spec->name;
  context.locks_at_arrival = context.state.lock_generation.current();
  if (!spec->asynchronous) {
    run_command(*spec, context, std::move(payload_json), replier);
    return true;
  }

  // The task shares the replier with this frame, so that a task that cannot be queued is still
  // answered here with the reason; once queued, the task alone answers.
  std::shared_ptr<Replier> shared;
  try {
    shared = std::make_shared<Replier>(std::move(replier));
    Result<void> queued =
        context.tasks.submit([spec, context, payload = std::move(payload_json), shared]() mutable {
          run_command(*spec, context, std::move(payload), *shared);
        });
    if (!queued.ok()) {
      shared->reject(error_text(queued.error()));
    }
  } catch (const std::bad_alloc&) {
    Replier& target = shared != nullptr ? *shared : replier;
    target.reject(command_out_of_memory_text(spec->name));
  }
  return true;
}

void serve_bridge_call(const CommandContext& context, BridgeCall call, Replier replier) {
  try {
    if (!config::is_command_granted(call.window, call.origin, call.command)) {
      replier.reject(command_refused_text(call.command));
      return;
    }
    if (!dispatch_command(command_table(), context, call.command, std::move(call.payload_json),
                          replier)) {
      replier.reject(command_not_found_text(call.command));
    }
  } catch (...) {
    // Only building a text can fail here; the replier then answers as it is dropped.
  }
}

}  // namespace kelvora::shell
