#pragma once

#include <optional>
#include <string_view>

namespace kelvora::shell {

// Where OpenGL is a software renderer only (no GPU render node, or LIBGL_ALWAYS_SOFTWARE set),
// WebKit's GPU painting threads run inside that renderer, and a crash there takes the web
// process down. The page then paints on the CPU and skips GL compositing instead.
bool gl_is_software_only(std::optional<std::string_view> libgl_always_software,
                         bool has_gpu_render_node);

// This machine's answer, from the environment and /dev/dri.
bool software_gl_only_here();

// Asks WebKit to paint on the CPU when GL is software only. The web process reads this from its
// environment, so it must run before the first WebKit object exists. A value the user set stays.
void prefer_cpu_painting_without_gpu();

}  // namespace kelvora::shell
