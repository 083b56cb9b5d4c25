#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"

namespace kelvora::config {

// The application's own constants, built once per process on the configuration thread and
// read-only afterwards. Nothing here is read from a file.

inline constexpr std::string_view PRODUCT_NAME = "Kelvora";
inline constexpr std::string_view PRODUCT_VERSION = "1.0.0";
// The reverse-domain identifier; the start-up checks compare the configuration against it.
inline constexpr std::string_view APP_IDENTIFIER = "lt.kelvora.vault";
inline constexpr std::string_view PACKAGE_NAME = "kelvora";
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
// The fixed web-view runtime folder beside the executable.
inline constexpr std::string_view PORTABLE_RUNTIME_FOLDER = "WebView2Runtime";
inline constexpr std::uint16_t DEV_SERVER_PORT = 1420;

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string to_string() const;
  bool operator==(const SemanticVersion&) const = default;
};

struct PackageInfo {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;
  std::string package_name;
  std::string description;
};

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  double min_width = 0;
  double min_height = 0;
  bool devtools = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool center = false;
  bool maximized = false;
  bool fullscreen = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool use_https_scheme = false;
  bool content_protected = false;
};

struct SecurityConfig {
  std::string content_security_policy;
  std::string dev_content_security_policy;
};

struct DevelopmentConfig {
  std::string dev_url;
  std::string frontend_dist;
};

enum class WebViewInstallMode { Downloaded, Embedded, OfflineInstaller, FixedRuntime, Skip };

struct BundleConfig {
  WebViewInstallMode webview_install_mode = WebViewInstallMode::Downloaded;
  std::string fixed_runtime_path;  // relative to the executable's folder
};

// Raw RGBA pixels, rows top to bottom.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppConfig {
  PackageInfo package;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  DevelopmentConfig development;
  BundleConfig bundle;
  WindowIcon default_window_icon;
  AssetTable assets;
};

// Builds the configuration; the asset table is taken over as given.
AppConfig build_app_context(AssetTable assets);
// The configuration thread's body.
AppConfig app_context_thread_body(AssetTable assets);

// The first window record labelled exactly `label`, or null.
const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace kelvora::config
