#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvora::config {

// The label of the one window that may call commands.
inline constexpr std::string_view kMainWindowLabel = "main";
// The origin of the program's own page.
inline constexpr std::string_view kAppOrigin = "kelvora://localhost";

// The commands granted to the main window for the program's own page, in byte order.
std::span<const std::string_view> granted_commands();

// True only for a granted command called from the main window on the program's own page.
bool is_command_granted(std::string_view window, std::string_view origin, std::string_view command);

// The catalogue's permission names for a command: "allow-" or "deny-" followed by the name with
// every "_" turned into "-".
std::string allow_permission_name(std::string_view command);
std::string deny_permission_name(std::string_view command);

}  // namespace kelvora::config
