#include "shell/gtk/executable_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

namespace kelvora::shell {

Result<std::string> executable_path() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return AppError::io_code(errno);
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    if (buffer.size() >= (1u << 20)) return AppError::io_code(ENAMETOOLONG);
    buffer.resize(buffer.size() * 2);
  }
}

AppError program_path_error(const AppError& io_error) {
  return AppError::message(
      fmt::format("Nepavyko nustatyti programos kelio: {}", error_text(io_error)));
}

Result<std::string> webview_data_dir(const std::string& executable_path) {
  const auto slash = executable_path.rfind('/');
  if (slash == std::string::npos) {
    return AppError::message("Nepavyko nustatyti programos katalogo");
  }
  const std::string parent = slash == 0 ? "" : executable_path.substr(0, slash);
  return parent + "/KelvoraData/WebView2";
}

Result<void> create_private_directories(const std::string& dir) {
  if (dir.empty()) return AppError::io_code(ENOENT);
  // Walk the components from the root; each missing one is made private to the user.
  for (std::size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string prefix = dir.substr(0, at);
    if (mkdir(prefix.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (error != EEXIST) return AppError::io_code(error);
    struct stat st {};
    if (stat(prefix.c_str(), &st) != 0) return AppError::io_code(errno);
    if (!S_ISDIR(st.st_mode)) {
      // The next mkdir would fail with ENOTDIR; at the last component report that directly.
      if (at == dir.size()) return AppError::io_code(EEXIST);
      return AppError::io_code(ENOTDIR);
    }
  }
  return success();
}

}  // namespace kelvora::shell
