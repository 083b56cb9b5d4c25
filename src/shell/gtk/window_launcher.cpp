// The `kelvora` program: starts the window program beside it (kelvora-window) with the window
// process's allocator settings in place (freed_memory.h). Being small, loading neither GTK nor
// WebKit, it lets the window program load its libraries once; started by itself, the window
// program would load them twice, restarting itself to get the settings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_error.h"
#include "shell/gtk/executable_path.h"
#include "shell/gtk/freed_memory.h"

int main(int, char** argv) {
  const auto self = kelvora::shell::executable_path();
  if (!self.ok()) {
    const std::string text = error_text(kelvora::shell::program_path_error(self.error()));
    std::fprintf(stderr, "kelvora: %s\n", text.c_str());
    return 101;
  }
  const std::string& path = self.value();
  const std::string window = path.substr(0, path.rfind('/') + 1) + "kelvora-window";
  kelvora::shell::exec_with_wiping_allocator(window.c_str(), argv);
  std::fprintf(stderr, "kelvora: %s: %s\n", window.c_str(), std::strerror(errno));
  return 101;
}
