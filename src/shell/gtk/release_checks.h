#pragma once

#include "config/app_config.h"
#include "core/result.h"

namespace kelvora::shell {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8388608;

// Checks that the configuration is the released one: product name, identifier and the fixed
// runtime folder, in this order; the first failure is the result.
Result<void> release_checks(const config::AppConfig& config);

// Whether two relative paths are equal component by component (a trailing separator does not
// matter; case does).
bool same_relative_path(std::string_view a, std::string_view b);

// Builds the configuration on its own thread with an 8 MiB stack and waits for it. Ends the
// process with status 101 (and a line on stderr) when the thread cannot be started or the build
// fails on it.
config::AppConfig build_config_on_thread(config::AssetTable assets);

}  // namespace kelvora::shell
