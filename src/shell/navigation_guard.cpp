#include "shell/navigation_guard.h"

namespace kelvora::shell {

bool is_allowed_navigation(const url::Url& url, bool development) {
  if (url.has_credentials()) return false;
  if (url.scheme == kAssetScheme) return !url.host || *url.host == "localhost";
  if (url.scheme == "http" || url.scheme == "https") {
    if (url.host == kLocalhostAssetHost && !url.port) return true;
    if (!development) return false;
  }
  if (development && url.scheme == "http" && (url.host == "localhost" || url.host == "127.0.0.1")) {
    return url.port.value_or(80) == kDevServerPort;
  }
  return false;
}

bool guard_navigation(std::string_view uri) {
  const auto parsed = url::parse_url(uri);
  return parsed.has_value() && is_allowed_navigation(*parsed, false);
}

}  // namespace kelvora::shell
