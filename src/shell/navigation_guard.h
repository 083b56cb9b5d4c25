#pragma once

#include <cstdint>
#include <string_view>

#include "core/url/url.h"

namespace kelvora::shell {

// The shell serves the page under this scheme, host `localhost`.
inline constexpr std::string_view kAssetScheme = "kelvora";
// The host name under which a shell would serve the same page over http(s); never served here.
inline constexpr std::string_view kLocalhostAssetHost = "kelvora.localhost";
inline constexpr std::uint16_t kDevServerPort = 1420;

// Whether the web view may navigate to `url`. Only the program's own page is allowed; the
// development server only when `development` is true (never in this build).
bool is_allowed_navigation(const url::Url& url, bool development);

// The navigation hook: parses `uri` and applies the release rule. Unparsable addresses are refused.
bool guard_navigation(std::string_view uri);

}  // namespace kelvora::shell
