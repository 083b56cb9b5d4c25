#include "shell/gtk/freed_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "shell/gtk/executable_path.h"

namespace kelvora::shell {
namespace {

// Set in the started program; holds the GLIBC_TUNABLES the program was started with.
constexpr const char* STARTED_WITH_SETTINGS = "KELVORA_WIPING_ALLOCATOR";
constexpr const char* WIPING_TUNABLES = "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165";

}  // namespace

void exec_with_wiping_allocator(const char* program, char** argv) {
  const char* started_with = std::getenv("GLIBC_TUNABLES");
  const std::string original = started_with == nullptr ? "" : started_with;
  const std::string tunables =
      original.empty() ? std::string(WIPING_TUNABLES) : original + ":" + WIPING_TUNABLES;
  setenv(STARTED_WITH_SETTINGS, original.c_str(), 1);
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  setenv("Malloc", "1", 1);
  execv(program, argv);
  const int failure = errno;
  unsetenv(STARTED_WITH_SETTINGS);
  unsetenv("Malloc");
  if (started_with == nullptr) {
    unsetenv("GLIBC_TUNABLES");
  } else {
    setenv("GLIBC_TUNABLES", original.c_str(), 1);
  }
  errno = failure;
}

void restart_with_wiping_allocator(char** argv) {
  if (std::getenv(STARTED_WITH_SETTINGS) != nullptr) return;
  // By its own path rather than /proc/self/exe, so the process keeps its name.
  const Result<std::string> self = executable_path();
  exec_with_wiping_allocator(self.ok() ? self.value().c_str() : "/proc/self/exe", argv);
  // No restart: the program runs on with the allocator it has.
}

void keep_wiping_allocator_to_this_process() {
  const char* restarted = std::getenv(STARTED_WITH_SETTINGS);
  if (restarted == nullptr) return;
  if (*restarted == '\0') {
    unsetenv("GLIBC_TUNABLES");
  } else {
    setenv("GLIBC_TUNABLES", restarted, 1);
  }
  unsetenv("Malloc");
  unsetenv(STARTED_WITH_SETTINGS);
}

}  // namespace kelvora::shell
