#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kelvora::shell {

// Where OpenGL is a software renderer only (no GPU render node, or LIBGL_ALWAYS_SOFTWARE set),
// WebKit's GPU painting threads run inside that renderer, and a crash there takes the web
// process down. The page then paints on the CPU and skips GL compositing instead.
bool gl_is_software_only(std::optional<std::string_view> libgl_always_software,
                         bool has_gpu_render_node);

// This machine's answer, from the environment and /dev/dri.
bool software_gl_only_here();

struct EnvironmentSetting {
  const char* name;
  const char* value;
};

// What the shell sets where GL is software only: WebKit paints on the CPU; the window takes the
// page's frames through shared memory instead of DMA-BUF, and GDK skips its GLX probe (nothing of
// GTK's own draws with GL here). Each of those two loaded the software renderer and its LLVM in
// the UI process before the web process was started, which held the start back.
std::span<const EnvironmentSetting> software_gl_settings();

// Sets each variable that is not set yet: a value the user set stays.
void set_unset_environment(std::span<const EnvironmentSetting> settings);

// Applies software_gl_settings() when GL is software only. GDK and the web process read them
// from the environment, so it must run before GTK opens the display and before the first WebKit
// object exists.
void prefer_cpu_painting_without_gpu();

}  // namespace kelvora::shell
