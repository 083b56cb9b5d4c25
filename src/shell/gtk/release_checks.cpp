#include "shell/gtk/release_checks.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace kelvora::shell {
namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") out.push_back(part);
    at = end + 1;
  }
  return out;
}

struct ConfigThreadData {
  config::AssetTable assets;
  std::optional<config::AppConfig> result;
};

void* config_thread_main(void* raw) {
  auto* data = static_cast<ConfigThreadData*>(raw);
  try {
    data->result = config::app_context_thread_body(data->assets);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvora: configuration thread failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kelvora: configuration thread failed\n");
  }
  return nullptr;
}

}  // namespace

bool same_relative_path(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || a.front() == '/' || b.front() == '/') return false;
  return components(a) == components(b);
}

Result<void> release_checks(const config::AppConfig& config) {
  if (config.package.product_name != config::PRODUCT_NAME) {
    return AppError::message(
        fmt::format("Leidimo produkto pavadinimas turi būti '{}'", config::PRODUCT_NAME));
  }
  if (config.package.identifier != config::APP_IDENTIFIER) {
    return AppError::message(
        fmt::format("Leidimo produkto identifikatorius turi būti '{}'", config::APP_IDENTIFIER));
  }
  if (config.bundle.webview_install_mode != config::WebViewInstallMode::FixedRuntime ||
      !same_relative_path(config.bundle.fixed_runtime_path, config::PORTABLE_RUNTIME_FOLDER)) {
    return AppError::message(
        fmt::format("Nešiojamosios versijos WebView2 kelias privalo būti santykinis '{}'",
                    config::PORTABLE_RUNTIME_FOLDER));
  }
  return success();
}

config::AppConfig build_config_on_thread(config::AssetTable assets) {
  ConfigThreadData data{assets, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK_BYTES);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, config_thread_main, &data);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "kelvora: unable to create thread with 8MiB stack: %s\n",
                 std::strerror(rc));
    std::_Exit(101);
  }
  pthread_join(thread, nullptr);
  if (!data.result) {
    std::fprintf(stderr, "kelvora: the application context failed during its creation\n");
    std::_Exit(101);
  }
  return std::move(*data.result);
}

}  // namespace kelvora::shell
