#include "config/command_permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvora::config {
namespace {

const std::set<std::string> kBridgeCommands = {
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

TEST(CommandPermissionsTest, GrantsExactlyTheBridgeCommandsToTheMainWindowOnTheOwnPage) {
  std::set<std::string> granted;
  for (std::string_view name : granted_commands()) granted.emplace(name);
  EXPECT_EQ(granted, kBridgeCommands);
  EXPECT_EQ(granted_commands().size(), 22u);
  for (const std::string& name : kBridgeCommands) {
    EXPECT_TRUE(is_command_granted("main", "kelvora://localhost", name)) << name;
  }
}

TEST(CommandPermissionsTest, RefusesOtherWindowsOriginsAndNames) {
  struct Case {
    std::string_view window, origin, command;
  };
  const Case refused[] = {
      {"other", "kelvora://localhost", "get_build_info"},
      {"Main", "kelvora://localhost", "get_build_info"},
      {"", "kelvora://localhost", "lock_vault"},
      {"main", "kelvora://LOCALHOST", "get_build_info"},
      {"main", "kelvora://localhost/", "get_build_info"},
      {"main", "http://kelvora.localhost", "get_build_info"},
      {"main", "https://example.com", "unlock_vault"},
      {"main", "null", "unlock_vault"},
      {"main", "", "unlock_vault"},
      {"main", "kelvora://localhost", "plugin:dialog|message"},
      {"main", "kelvora://localhost", "plugin:clipboard-manager|read_text"},
      {"main", "kelvora://localhost", "Get_build_info"},
      {"main", "kelvora://localhost", "get-build-info"},
      {"main", "kelvora://localhost", "get_build_info "},
      {"main", "kelvora://localhost", ""},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(is_command_granted(c.window, c.origin, c.command))
        << c.window << " " << c.origin << " " << c.command;
  }
}

TEST(CommandPermissionsTest, PermissionNamesTurnUnderscoresIntoHyphens) {
  EXPECT_EQ(allow_permission_name("add_or_update_entry"), "allow-add-or-update-entry");
  EXPECT_EQ(deny_permission_name("add_or_update_entry"), "deny-add-or-update-entry");
  EXPECT_EQ(allow_permission_name("lock_vault"), "allow-lock-vault");
}

}  // namespace
}  // namespace kelvora::config
