#include "config/app_config.h"

#include <utility>

#include "config/content_security_policy.h"
#include "config/default_window_icon.h"

namespace kelvora::config {

std::string SemanticVersion::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

namespace {

WindowConfig main_window() {
  WindowConfig window;
  window.label = std::string(MAIN_WINDOW_LABEL);
  window.create = false;  // the start-up hook builds it
  window.url = "index.html";
  window.title = std::string(PRODUCT_NAME);
  window.width = 1000;
  window.height = 700;
  window.min_width = 900;
  window.min_height = 600;
  window.devtools = false;
  return window;
}

}  // namespace

AppConfig build_app_context(AssetTable assets) {
  AppConfig config;
  config.package.product_name = std::string(PRODUCT_NAME);
  config.package.version = SemanticVersion{1, 0, 0};
  config.package.identifier = std::string(APP_IDENTIFIER);
  config.package.package_name = std::string(PACKAGE_NAME);
  config.windows.push_back(main_window());
  config.security.content_security_policy = std::string(CONTENT_SECURITY_POLICY);
  config.security.dev_content_security_policy = std::string(DEV_CONTENT_SECURITY_POLICY);
  config.development.dev_url = "http://localhost:" + std::to_string(DEV_SERVER_PORT) + "/";
  config.development.frontend_dist = "../dist";
  config.bundle.webview_install_mode = WebViewInstallMode::FixedRuntime;
  config.bundle.fixed_runtime_path = std::string(PORTABLE_RUNTIME_FOLDER);
  const auto& pixels = default_window_icon_pixels();
  config.default_window_icon.width = DEFAULT_WINDOW_ICON_SIZE;
  config.default_window_icon.height = DEFAULT_WINDOW_ICON_SIZE;
  config.default_window_icon.rgba.assign(pixels.begin(), pixels.end());
  config.assets = assets;
  return config;
}

AppConfig app_context_thread_body(AssetTable assets) {
  return build_app_context(assets);
}

const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace kelvora::config
