#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::url {

// A URL parsed by the WHATWG URL Standard's basic parser without a base URL.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host; empty string for an empty host
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::string path_opaque;        // when opaque_path
  std::vector<std::string> path;  // segments otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool has_credentials() const { return !username.empty() || !password.empty(); }
  // The serialisation (href).
  std::string href() const;
  std::string pathname() const;
};

// Parses `input` (UTF-8; invalid sequences are read as U+FFFD) as an absolute URL; none on failure.
std::optional<Url> parse_url(std::string_view input);

// Default port of a special scheme, if any.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace kelvora::url
