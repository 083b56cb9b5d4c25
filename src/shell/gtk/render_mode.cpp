#include "shell/gtk/render_mode.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvora::shell {
namespace {

bool has_gpu_render_node() {
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (item.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

bool gl_is_software_only(std::optional<std::string_view> libgl_always_software,
                         bool has_gpu_render_node) {
  // Mesa treats any value but an empty one and "0" as set.
  if (libgl_always_software && !libgl_always_software->empty() && *libgl_always_software != "0") {
    return true;
  }
  return !has_gpu_render_node;
}

bool software_gl_only_here() {
  return gl_is_software_only(environment("LIBGL_ALWAYS_SOFTWARE"), has_gpu_render_node());
}

std::span<const EnvironmentSetting> software_gl_settings() {
  static constexpr EnvironmentSetting SETTINGS[] = {
      {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      {"GDK_GL", "disable"},
  };
  return SETTINGS;
}

void set_unset_environment(std::span<const EnvironmentSetting> settings) {
  for (const auto& setting : settings) setenv(setting.name, setting.value, 0);
}

void prefer_cpu_painting_without_gpu() {
  if (software_gl_only_here()) set_unset_environment(software_gl_settings());
}

}  // namespace kelvora::shell
