#include "shell/command_table.h"

#include <array>
#include <cstddef>

#include "config/bridge_commands.h"
#include "shell/build_info.h"
#include "shell/clipboard_commands.h"
#include "shell/interchange_commands.h"
#include "shell/lock_step.h"
#include "shell/open_entry_url_command.h"
#include "shell/password_commands.h"
#include "shell/vault_commands.h"

namespace kelvora::shell {

namespace {

struct CommandBody {
  bool asynchronous;  // runs on the task pool (it may show a dialog)
  CommandHandler handler;
};

// Each command's body, in the order of config::kBridgeCommands (the names live there only).
constexpr std::array<CommandBody, config::kBridgeCommands.size()> kBodies = {{
    {false, &run_lock_vault},
    {false, &run_copy_secret},
    {false, &run_copy_entry_password},
    {false, &run_add_category},
    {false, &run_rename_category},
    {false, &run_get_entry_detail},
    {false, &run_reveal_entry_password},
    {false, &run_add_or_update_entry},
    {false, &run_generate_password},
    {false, &run_password_generator_info},
    {false, &run_generate_advanced_password},
    {false, &run_generate_passphrase},
    {false, &run_security_health_report},
    {false, &run_get_build_info},
    {true, &run_create_vault},
    {true, &run_unlock_vault},
    {true, &run_delete_entry},
    {true, &run_delete_category},
    {true, &run_export_json_requested},
    {true, &run_export_csv_requested},
    {true, &run_import_file_requested},
    {true, &run_open_entry_url},
}};

constexpr std::array kCommands = [] {
  std::array<CommandSpec, kBodies.size()> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = CommandSpec{config::kBridgeCommands[i], kBodies[i].asynchronous, kBodies[i].handler};
  }
  return table;
}();

}  // namespace

std::span<const CommandSpec> command_table() {
  return kCommands;
}

}  // namespace kelvora::shell
