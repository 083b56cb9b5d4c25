#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"
#include "config/content_security_policy.h"

namespace kelvora::config {
namespace {

TEST(AppConfigTest, PoliciesAreTheWholeStrings) {
  EXPECT_EQ(CONTENT_SECURITY_POLICY.size(), 278u);
  EXPECT_EQ(DEV_CONTENT_SECURITY_POLICY.size(), 320u);
  EXPECT_NE(
      CONTENT_SECURITY_POLICY.find("; connect-src ipc: http://ipc.localhost; object-src 'none'"),
      std::string_view::npos);
  EXPECT_NE(
      DEV_CONTENT_SECURITY_POLICY.find(
          "; connect-src ipc: http://ipc.localhost http://localhost:1420 ws://localhost:1420; "),
      std::string_view::npos);
  // The development policy differs only by the two sources inside connect-src.
  std::string dev(DEV_CONTENT_SECURITY_POLICY);
  const std::string extra = " http://localhost:1420 ws://localhost:1420";
  dev.erase(dev.find(extra), extra.size());
  EXPECT_EQ(dev, CONTENT_SECURITY_POLICY);
  EXPECT_EQ(CONTENT_SECURITY_POLICY.substr(0, 38), "default-src 'self'; script-src 'self';");
  const std::string_view tail = "; base-uri 'none'; form-action 'none'";
  EXPECT_EQ(CONTENT_SECURITY_POLICY.substr(CONTENT_SECURITY_POLICY.size() - tail.size()), tail);
}

TEST(AppConfigTest, ServedPolicyAddsTheHashToScriptSrcOnly) {
  const std::string hash = "'sha256-" + std::string(43, 'A') + "='";
  ASSERT_EQ(hash.size(), 53u);
  const std::string served = served_content_security_policy(CONTENT_SECURITY_POLICY, hash);
  EXPECT_EQ(served.size(), 332u);
  EXPECT_EQ(served.substr(0, 20 + 18 + 54), "default-src 'self'; script-src 'self' " + hash + ";");
  EXPECT_EQ(served_content_security_policy(CONTENT_SECURITY_POLICY, ""), CONTENT_SECURITY_POLICY);
  // A policy that starts with script-src, and one whose script-src is last.
  EXPECT_EQ(served_content_security_policy("script-src 'self'; img-src 'self'", "'h'"),
            "script-src 'self' 'h'; img-src 'self'");
  EXPECT_EQ(served_content_security_policy("img-src 'self'; script-src 'self'", "'h'"),
            "img-src 'self'; script-src 'self' 'h'");
  // No script-src of its own: one is added so the hash still counts next to 'self'.
  EXPECT_EQ(served_content_security_policy("img-src 'self'", "'h'"),
            "img-src 'self'; script-src 'self' 'h'");
  // "default-src" must not be taken for the directive named inside another's sources.
  EXPECT_EQ(served_content_security_policy("style-src x-script-src; script-src 'self'", "'h'"),
            "style-src x-script-src; script-src 'self' 'h'");
}

TEST(AppConfigTest, PackageAndMainWindowRecords) {
  const AppConfig config = build_app_context(AssetTable{});
  EXPECT_EQ(config.package.product_name, "Kelvora");
  EXPECT_EQ(config.package.version.to_string(), "1.0.0");
  EXPECT_EQ(config.package.identifier, APP_IDENTIFIER);
  EXPECT_EQ(config.package.package_name, "kelvora");
  EXPECT_TRUE(config.package.description.empty());
  EXPECT_EQ(config.bundle.webview_install_mode, WebViewInstallMode::FixedRuntime);
  EXPECT_EQ(config.bundle.fixed_runtime_path, "WebView2Runtime");
  EXPECT_EQ(config.development.dev_url, "http://localhost:1420/");
  EXPECT_EQ(config.development.frontend_dist, "../dist");
  EXPECT_EQ(config.security.content_security_policy, CONTENT_SECURITY_POLICY);
  EXPECT_EQ(config.security.dev_content_security_policy, DEV_CONTENT_SECURITY_POLICY);

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig* main = find_window(config, "main");
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->create);
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Kelvora");
  EXPECT_EQ(main->width, 1000.0);
  EXPECT_EQ(main->height, 700.0);
  EXPECT_EQ(main->min_width, 900.0);
  EXPECT_EQ(main->min_height, 600.0);
  EXPECT_FALSE(main->devtools);
  EXPECT_FALSE(main->use_https_scheme);
  EXPECT_TRUE(main->resizable);
  // Labels are matched exactly.
  EXPECT_EQ(find_window(config, "Main"), nullptr);
}

TEST(AppConfigTest, DefaultIconIsThirtyTwoSquareRgba) {
  const AppConfig config = build_app_context(AssetTable{});
  EXPECT_EQ(config.default_window_icon.width, 32);
  EXPECT_EQ(config.default_window_icon.height, 32);
  ASSERT_EQ(config.default_window_icon.rgba.size(), 4096u);
  // Transparent corner, opaque centre.
  EXPECT_EQ(config.default_window_icon.rgba[3], 0);
  EXPECT_EQ(config.default_window_icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

}  // namespace
}  // namespace kelvora::config
