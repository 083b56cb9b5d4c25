// kelvora-harness: the command layer without a window. Reads one JSON request per line on
// standard input and writes one JSON answer per line on standard output; the main thread plays
// the UI thread. Used by the integration and browser tests; never shipped.
//
// Options:
//   --new-vault-costs MEMORY_KIB,ITERATIONS,LANES (or --new-vault-costs=M,I,L)
//       the Argon2id costs written into vaults that create_vault makes (default 65536,3,4).
//   --dumpable
//       leaves core dumps and the dumpable flag as the process inherited them. Like the window,
//       the harness otherwise switches both off, so no other process of the user can read its
//       memory; the test that scans the harness's memory after a lock needs to, without root.
//
// Control lines beside those of the shared protocol:
//   {"id":n,"ctl":"settle"} -> null once every pool task has ended and scrubbed its stack, so a
//       memory scan sees a quiet process.

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/secure_memory.h"
#include "platform/core_dumps.h"
#include "shell/app_state.h"
#include "shell/command.h"
#include "shell/harness/answer_writer.h"
#include "shell/harness/harness_host.h"
#include "shell/harness/line_reader.h"
#include "shell/harness/request_lines.h"
#include "shell/task_pool.h"
#include "shell/vault_costs.h"

namespace {

using kelvora::shell::VaultCosts;

constexpr std::string_view kUsage =
    "usage: kelvora-harness [--new-vault-costs MEMORY_KIB,ITERATIONS,LANES] [--dumpable]\n";

struct Options {
  VaultCosts costs;
  bool dumpable = false;
};

std::optional<std::uint32_t> parse_cost(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// "M,I,L": three whole numbers above zero.
std::optional<VaultCosts> parse_costs(std::string_view text) {
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto memory = parse_cost(text.substr(0, first));
  const auto iterations = parse_cost(text.substr(first + 1, second - first - 1));
  const auto lanes = parse_cost(text.substr(second + 1));
  if (!memory || !iterations || !lanes) return std::nullopt;
  return VaultCosts{*memory, *iterations, *lanes};
}

std::optional<Options> parse_arguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dumpable") {
      options.dumpable = true;
      continue;
    }
    std::optional<VaultCosts> parsed;
    if (arg == "--new-vault-costs" && i + 1 < argc) {
      parsed = parse_costs(argv[++i]);
    } else if (arg.starts_with("--new-vault-costs=")) {
      parsed = parse_costs(arg.substr(arg.find('=') + 1));
    }
    if (!parsed) return std::nullopt;
    options.costs = *parsed;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse_arguments(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  // Before anything can hold a secret.
  if (!options->dumpable) kelvora::platform::disable_core_dumps();

  using namespace kelvora::shell;
  kelvora::AppState state;
  harness::HarnessHost host;
  harness::AnswerWriter writer;
  {
    TaskPool tasks;
    harness::RequestLines requests(
        CommandContext{
            .state = state, .host = host, .tasks = tasks, .new_vault_costs = options->costs},
        host, writer);
    harness::LineReader reader(STDIN_FILENO);
    while (std::optional<kelvora::SecretText> line = reader.next()) {
      // Before and after each line: what the previous line's calls left on this thread's stack
      // is gone before anything is answered.
      kelvora::scrub_stack();
      requests.handle(*line);
      kelvora::scrub_stack();
    }

    // Nothing can release a held dialog once input has ended, so answer them all now.
    host.scripted_dialogs().close();
    writer.wait_for_all_answers();
  }  // the pool's workers are joined here, before the state goes
  return 0;
}
