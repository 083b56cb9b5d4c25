#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

// Where the answer of one bridge call goes; each host implements it. The dispatcher calls
// exactly one of the two, once, from the UI thread (synchronous commands) or from a task-pool
// worker (asynchronous ones), so implementations must be thread-safe. They must not throw.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // Resolves the call with the reply, JSON text.
  virtual void resolve(SecretText reply_json) = 0;
  // Rejects the call with its one error text.
  virtual void reject(std::string error_text) = 0;
};

// The one-shot replier of one call. The first resolve or reject answers the call; later ones do
// nothing. A replier destroyed unanswered rejects its call, so no call is ever left hanging.
class Replier {
 public:
  Replier(std::string_view command, std::unique_ptr<ReplySink> sink);
  Replier(Replier&&) noexcept = default;
  Replier& operator=(Replier&&) = delete;
  Replier(const Replier&) = delete;
  Replier& operator=(const Replier&) = delete;
  ~Replier();

  void resolve(SecretText reply_json) noexcept;
  void reject(std::string error_text) noexcept;
  // Resolves with the reply or rejects with the error's text.
  void answer(Result<SecretText> outcome) noexcept;
  bool answered() const { return sink_ == nullptr; }

 private:
  std::string command_;
  std::unique_ptr<ReplySink> sink_;
};

// Serves one call that passed the permission check, against `table`. Returns false, leaving
// `replier` untouched and unanswered, when no command is named exactly `name`. Otherwise it takes
// the replier and the call is answered exactly once: a synchronous command parses the payload,
// reads its arguments and runs on the calling (UI) thread before this returns; an asynchronous
// one is handed to the task pool unread, and parses, reads and runs there.
bool dispatch_command(std::span<const CommandSpec> table, CommandContext context,
                      std::string_view name, SecretText payload_json, Replier& replier);

// One call as a host's bridge delivers it.
struct BridgeCall {
  std::string_view window;   // the calling window's label
  std::string_view origin;   // the calling page's origin
  std::string_view command;  // the command name
  SecretText payload_json;   // the argument value, JSON text
};

// What every host calls for each bridge call: refuses a command that is not granted to the
// window and origin, dispatches the rest against the production command table, and rejects a
// granted name that the table lacks. Every call is answered exactly once.
void serve_bridge_call(const CommandContext& context, BridgeCall call, Replier replier);

}  // namespace kelvora::shell
