#include <cstdio>
#include <cstdlib>
#include <exception>

#include "shell/gtk/application.h"

int main() {
  try {
    kelvora::shell::run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvora: fatal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kelvora: fatal error\n");
  }
  return 101;
}
