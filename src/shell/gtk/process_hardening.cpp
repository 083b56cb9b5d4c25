#include "shell/gtk/process_hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>

namespace kelvora::shell {

void disable_core_dumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void remove_inspector_environment() {
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

}  // namespace kelvora::shell
