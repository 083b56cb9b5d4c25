#pragma once

#include <string_view>

#include "core/json/value.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "shell/command.h"

namespace kelvora::shell {

enum class DistributionMode { Installed, Portable };

// Which build the page runs in.
struct BuildInfo {
  std::string_view version;
  DistributionMode distribution_mode = DistributionMode::Portable;
  std::string_view architecture;
  std::string_view product_name;
};

// The values of this build.
BuildInfo get_build_info();
// {"version":...,"distributionMode":...,"architecture":...,"productName":...}, in that order.
SecretText write_build_info(const BuildInfo& info);

// The command get_build_info: takes no arguments and never fails.
Result<SecretText> run_get_build_info(CommandContext& context, json::Value& payload);

}  // namespace kelvora::shell
