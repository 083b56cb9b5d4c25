#include "shell/gtk/process_hardening.h"

#include <cstdlib>

namespace kelvora::shell {

void remove_inspector_environment() {
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

}  // namespace kelvora::shell
