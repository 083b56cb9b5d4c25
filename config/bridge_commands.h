#pragma once

#include <array>
#include <string_view>

namespace kelvora::config {

// The bridge's commands, in its documented order: the one list of their names. The dispatcher's
// table (shell/command_table.cpp) gives each its body, in this order; the permission set grants
// exactly these to the program's own page.
inline constexpr std::array<std::string_view, 22> kBridgeCommands = {
    "lock_vault",
    "copy_secret",
    "copy_entry_password",
    "add_category",
    "rename_category",
    "get_entry_detail",
    "reveal_entry_password",
    "add_or_update_entry",
    "generate_password",
    "password_generator_info",
    "generate_advanced_password",
    "generate_passphrase",
    "security_health_report",
    "get_build_info",
    "create_vault",
    "unlock_vault",
    "delete_entry",
    "delete_category",
    "export_json_requested",
    "export_csv_requested",
    "import_file_requested",
    "open_entry_url",
};

}  // namespace kelvora::config
