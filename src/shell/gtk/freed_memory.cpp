#include "shell/gtk/freed_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kelvora::shell {
namespace {

// Set in the restarted program; holds the GLIBC_TUNABLES the program was started with.
constexpr const char* RESTARTED = "KELVORA_WIPING_ALLOCATOR";
constexpr const char* WIPING_TUNABLES = "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165";

}  // namespace

void restart_with_wiping_allocator(char** argv) {
  if (std::getenv(RESTARTED) != nullptr) return;
  const char* started_with = std::getenv("GLIBC_TUNABLES");
  const std::string original = started_with == nullptr ? "" : started_with;
  const std::string tunables =
      original.empty() ? std::string(WIPING_TUNABLES) : original + ":" + WIPING_TUNABLES;
  setenv(RESTARTED, original.c_str(), 1);
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  setenv("Malloc", "1", 1);
  execv("/proc/self/exe", argv);
  // No restart: the program runs on with the allocator it has.
  unsetenv(RESTARTED);
  unsetenv("Malloc");
  if (started_with == nullptr) {
    unsetenv("GLIBC_TUNABLES");
  } else {
    setenv("GLIBC_TUNABLES", original.c_str(), 1);
  }
}

void keep_wiping_allocator_to_this_process() {
  const char* restarted = std::getenv(RESTARTED);
  if (restarted == nullptr) return;
  if (*restarted == '\0') {
    unsetenv("GLIBC_TUNABLES");
  } else {
    setenv("GLIBC_TUNABLES", restarted, 1);
  }
  unsetenv("Malloc");
  unsetenv(RESTARTED);
}

}  // namespace kelvora::shell
