#include "config/command_permissions.h"

#include <algorithm>
#include <array>

#include "config/bridge_commands.h"

namespace kelvora::config {

namespace {

// The bridge's commands sorted by bytes, so that a lookup is a binary search.
constexpr std::array kGrantedCommands = [] {
  std::array names = kBridgeCommands;
  std::sort(names.begin(), names.end());
  return names;
}();

static_assert(std::adjacent_find(kGrantedCommands.begin(), kGrantedCommands.end()) ==
                  kGrantedCommands.end(),
              "a command is named twice");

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
