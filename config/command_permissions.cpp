#include "config/command_permissions.h"

#include <algorithm>
#include <array>

namespace kelvora::config {

namespace {

// Sorted by bytes, so that a lookup is a binary search.
constexpr std::array<std::string_view, 22> kGrantedCommands = {
    "add_category",           "add_or_update_entry",
    "copy_entry_password",    "copy_secret",
    "create_vault",           "delete_category",
    "delete_entry",           "export_csv_requested",
    "export_json_requested",  "generate_advanced_password",
    "generate_passphrase",    "generate_password",
    "get_build_info",         "get_entry_detail",
    "import_file_requested",  "lock_vault",
    "open_entry_url",         "password_generator_info",
    "rename_category",        "reveal_entry_password",
    "security_health_report", "unlock_vault",
};

static_assert(std::is_sorted(kGrantedCommands.begin(), kGrantedCommands.end()));

std::string permission_name(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  for (char c : command) name.push_back(c == '_' ? '-' : c);
  return name;
}

}  // namespace

std::span<const std::string_view> granted_commands() {
  return kGrantedCommands;
}

bool is_command_granted(std::string_view window, std::string_view origin,
                        std::string_view command) {
  if (window != kMainWindowLabel || origin != kAppOrigin) return false;
  return std::binary_search(kGrantedCommands.begin(), kGrantedCommands.end(), command);
}

std::string allow_permission_name(std::string_view command) {
  return permission_name("allow-", command);
}

std::string deny_permission_name(std::string_view command) {
  return permission_name("deny-", command);
}

}  // namespace kelvora::config
