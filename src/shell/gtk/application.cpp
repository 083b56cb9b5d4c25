#include "shell/gtk/application.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/core_dumps.h"
#include "shell/app_state.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/executable_path.h"
#include "shell/gtk/gtk_host.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_views.h"
#include "shell/gtk/process_hardening.h"
#include "shell/gtk/release_checks.h"
#include "shell/gtk/render_mode.h"
#include "shell/gtk/script_bridge.h"
#include "shell/gtk/startup_error.h"
#include "shell/gtk/test_hooks.h"
#include "shell/gtk/ui_thread.h"
#include "shell/task_pool.h"

namespace kelvora::shell {

bool webkit_version_supported(unsigned major, unsigned minor) {
  return major > 2 || (major == 2 && minor >= 40);
}

void run() {
  // Before anything can hold a secret, and before the first WebKit object exists.
  platform::disable_core_dumps();
  remove_inspector_environment();
  prefer_cpu_painting_without_gpu();

  // Lives to the end of the process; never released (the process ends inside the loop).
  static const config::AppConfig config = build_config_on_thread(config::embedded_assets());

  if (auto checked = release_checks(config); !checked.ok()) {
    show_startup_error_and_exit(error_text(checked.error()));
  }
  if (auto forced = test_hooks::forced_startup_error()) show_startup_error_and_exit(*forced);
  auto exe = executable_path();
  if (!exe.ok()) show_startup_error_and_exit(error_text(program_path_error(exe.error())));
  // The portable runtime folder checks have no part on Linux: the system WebKitGTK is used,
  // and it must be new enough for the command bridge.
  const unsigned major = webkit_get_major_version();
  const unsigned minor = webkit_get_minor_version();
  if (!webkit_version_supported(major, minor)) {
    show_startup_error_and_exit(
        fmt::format("Reikalinga WebKitGTK 2.40 ar naujesnė versija (rasta {}.{}.{})", major, minor,
                    webkit_get_micro_version()));
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "kelvora: the window system cannot be opened (no display)\n");
    std::_Exit(101);
  }
  mark_ui_thread();
  // No vault path may be remembered in recently-used.xbel.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);

  static AppState state;
  static GtkHost host;
  static TaskPool tasks;
  static ShellContext shell{.config = config,
                            .state = state,
                            .host = host,
                            .tasks = tasks,
                            .executable_path = std::move(exe).value(),
                            .assets = nullptr,
                            .window = nullptr,
                            .page_language = PageLanguage{},
                            .window_config = {},
                            .pages = nullptr};
  if (auto setup = setup_app(shell); !setup.ok()) {
    std::fprintf(stderr, "kelvora: the start-up hook failed: %s\n",
                 error_text(setup.error()).c_str());
    std::_Exit(101);
  }
  gtk_main();
  // The window was closed. No step of the program's own runs at exit.
  std::_Exit(0);
}

}  // namespace kelvora::shell
