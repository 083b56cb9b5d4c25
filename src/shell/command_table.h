#pragma once

#include <span>

#include "shell/command.h"

namespace kelvora::shell {

// The production table of the bridge's commands, in the bridge's documented order.
std::span<const CommandSpec> command_table();

}  // namespace kelvora::shell
