#include <cstdio>
#include <cstdlib>
#include <exception>

#include "shell/gtk/application.h"
#include "shell/gtk/freed_memory.h"

int main(int, char** argv) {
  kelvora::shell::restart_with_wiping_allocator(argv);
  try {
    kelvora::shell::run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvora: fatal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kelvora: fatal error\n");
  }
  return 101;
}
