#include "shell/command_table.h"

#include <array>

#include "shell/build_info.h"
#include "shell/clipboard_commands.h"
#include "shell/interchange_commands.h"
#include "shell/open_entry_url_command.h"
#include "shell/password_commands.h"
#include "shell/vault_commands.h"
#include "shell/vault_lock_command.h"

namespace kelvora::shell {

namespace {

// One line per command, in the bridge's documented order; each slice adds its own line when its
// command lands. `true` marks the commands that run on the task pool (they may show a dialog).
constexpr std::array kCommands = {
    CommandSpec{"lock_vault", false, &run_lock_vault},
    CommandSpec{"copy_secret", false, &run_copy_secret},
    CommandSpec{"copy_entry_password", false, &run_copy_entry_password},
    CommandSpec{"add_category", false, &run_add_category},
    CommandSpec{"rename_category", false, &run_rename_category},
    CommandSpec{"get_entry_detail", false, &run_get_entry_detail},
    CommandSpec{"reveal_entry_password", false, &run_reveal_entry_password},
    CommandSpec{"add_or_update_entry", false, &run_add_or_update_entry},
    CommandSpec{"generate_password", false, &run_generate_password},
    CommandSpec{"password_generator_info", false, &run_password_generator_info},
    CommandSpec{"generate_advanced_password", false, &run_generate_advanced_password},
    CommandSpec{"generate_passphrase", false, &run_generate_passphrase},
    CommandSpec{"security_health_report", false, &run_security_health_report},
    CommandSpec{"get_build_info", false, &run_get_build_info},
    CommandSpec{"create_vault", true, &run_create_vault},
    CommandSpec{"unlock_vault", true, &run_unlock_vault},
    CommandSpec{"delete_entry", true, &run_delete_entry},
    CommandSpec{"delete_category", true, &run_delete_category},
    CommandSpec{"export_json_requested", true, &run_export_json_requested},
    CommandSpec{"export_csv_requested", true, &run_export_csv_requested},
    CommandSpec{"import_file_requested", true, &run_import_file_requested},
    CommandSpec{"open_entry_url", true, &run_open_entry_url},
};

}  // namespace

std::span<const CommandSpec> command_table() {
  return kCommands;
}

}  // namespace kelvora::shell
