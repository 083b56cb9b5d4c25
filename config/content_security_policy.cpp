#include "config/content_security_policy.h"

namespace kelvora::config {

std::string served_content_security_policy(std::string_view policy,
                                           std::string_view script_hash_source) {
  std::string served(policy);
  if (script_hash_source.empty()) return served;
  constexpr std::string_view directive = "script-src";
  // The directive starts the policy or follows "; ".
  std::size_t start = std::string_view::npos;
  if (policy.substr(0, directive.size()) == directive) {
    start = 0;
  } else {
    const std::size_t found = policy.find("; script-src");
    if (found != std::string_view::npos) start = found + 2;
  }
  if (start == std::string_view::npos) {
    // No script-src of its own: add one after the policy, so the hash is still honoured.
    served.append("; script-src 'self' ");
    served.append(script_hash_source);
    return served;
  }
  std::size_t end = policy.find(';', start);
  if (end == std::string_view::npos) end = policy.size();
  served.insert(end, " " + std::string(script_hash_source));
  return served;
}

}  // namespace kelvora::config
