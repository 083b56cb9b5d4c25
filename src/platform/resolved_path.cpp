#include "platform/resolved_path.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace kelvora::platform {
namespace {

bool real_path(const std::string& path, std::string& out) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (resolved == nullptr) return false;
  out = resolved.get();
  return true;
}

}  // namespace

std::string resolve_picked_path(const std::string& path) {
  std::string resolved;
  if (real_path(path, resolved)) return resolved;
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !real_path(folder, resolved)) return path;
  if (resolved.back() != '/') resolved.push_back('/');
  return resolved + name;
}

}  // namespace kelvora::platform
