#pragma once

#include <string>
#include <string_view>

namespace kelvora::config {

// The web view's IPC origins named in connect-src.
inline constexpr std::string_view IPC_SCHEME = "ipc";
inline constexpr std::string_view IPC_LOCALHOST_HOST = "ipc.localhost";

// The production policy (278 characters).
inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
    "data:; "
    "font-src 'self'; connect-src ipc: http://ipc.localhost; object-src 'none'; frame-src 'none'; "
    "child-src 'none'; media-src 'none'; worker-src 'none'; base-uri 'none'; form-action 'none'";

// The development policy (320 characters): the development server's http and ws origins at the
// end of connect-src.
inline constexpr std::string_view DEV_CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
    "data:; "
    "font-src 'self'; connect-src ipc: http://ipc.localhost http://localhost:1420 "
    "ws://localhost:1420; object-src 'none'; frame-src 'none'; child-src 'none'; media-src 'none'; "
    "worker-src 'none'; base-uri 'none'; form-action 'none'";

// The policy as served with a page: `policy` with `script_hash_source` appended to the sources
// of its script-src directive. An empty hash source leaves the policy unchanged.
std::string served_content_security_policy(std::string_view policy,
                                           std::string_view script_hash_source);

}  // namespace kelvora::config
