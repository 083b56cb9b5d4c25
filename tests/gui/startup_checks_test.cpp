#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "config/app_config.h"
#include "shell/gtk/executable_path.h"
#include "shell/gtk/release_checks.h"
#include "shell/gtk/render_mode.h"
#include "test_paths.h"

namespace kelvora::shell {
namespace {

namespace fs = std::filesystem;

std::string check_text(const config::AppConfig& config) {
  auto result = release_checks(config);
  return result.ok() ? std::string("(passed)") : error_text(result.error());
}

TEST(ReleaseChecksTest, ReleasedConfigurationPasses) {
  EXPECT_EQ(check_text(config::build_app_context({})), "(passed)");
}

TEST(ReleaseChecksTest, EachCheckInOrder) {
  config::AppConfig config = config::build_app_context({});
  config.bundle.fixed_runtime_path = "Runtime";
  config.package.identifier = "com.example.other";
  config.package.product_name = "kelvora";
  EXPECT_EQ(check_text(config), "Leidimo produkto pavadinimas turi būti 'Kelvora'");
  config.package.product_name = "Kelvora";
  EXPECT_EQ(check_text(config), std::string("Leidimo produkto identifikatorius turi būti '") +
                                    std::string(config::APP_IDENTIFIER) + "'");
  config.package.identifier = std::string(config::APP_IDENTIFIER);
  const std::string runtime_text =
      "Nešiojamosios versijos WebView2 kelias privalo būti santykinis 'WebView2Runtime'";
  EXPECT_EQ(check_text(config), runtime_text);
  config.bundle.fixed_runtime_path = "WebView2Runtime/";
  EXPECT_EQ(check_text(config), "(passed)");
  config.bundle.webview_install_mode = config::WebViewInstallMode::Downloaded;
  EXPECT_EQ(check_text(config), runtime_text);
}

TEST(ReleaseChecksTest, RuntimePathComparedByComponents) {
  EXPECT_TRUE(same_relative_path("WebView2Runtime", "WebView2Runtime"));
  EXPECT_TRUE(same_relative_path("WebView2Runtime/", "WebView2Runtime"));
  EXPECT_TRUE(same_relative_path("./WebView2Runtime", "WebView2Runtime"));
  EXPECT_FALSE(same_relative_path("webview2runtime", "WebView2Runtime"));
  EXPECT_FALSE(same_relative_path("/WebView2Runtime", "WebView2Runtime"));
  EXPECT_FALSE(same_relative_path("x/WebView2Runtime", "WebView2Runtime"));
  EXPECT_FALSE(same_relative_path("", "WebView2Runtime"));
}

TEST(ReleaseChecksTest, ConfigurationThreadBuildsTheRecord) {
  const config::AppConfig config = build_config_on_thread({});
  EXPECT_EQ(config.package.product_name, "Kelvora");
  ASSERT_NE(config::find_window(config, "main"), nullptr);
}

TEST(StartupPathsTest, ExecutablePathIsThisTest) {
  auto path = executable_path();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(fs::path(path.value()), fs::canonical("/proc/self/exe"));
  EXPECT_EQ(webview_data_dir("/opt/k/kelvora").value(), "/opt/k/KelvoraData/WebView2");
  EXPECT_EQ(error_text(webview_data_dir("kelvora").error()),
            "Nepavyko nustatyti programos katalogo");
  EXPECT_EQ(error_text(program_path_error(AppError::io_code(2))),
            "Nepavyko nustatyti programos kelio: No such file or directory (os error 2)");
}

TEST(StartupPathsTest, DataFolderIsCreatedPrivateAndReused) {
  testing::TempDir temp;
  const std::string dir = (temp / "KelvoraData" / "WebView2").string();
  ASSERT_TRUE(create_private_directories(dir).ok());
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(fs::path(dir) / "kept") << "page data";
  EXPECT_TRUE(create_private_directories(dir).ok());
  EXPECT_TRUE(fs::exists(fs::path(dir) / "kept"));
}

TEST(StartupPathsTest, DataFolderBlockedByAFile) {
  testing::TempDir temp;
  std::ofstream(temp / "KelvoraData") << "x";
  auto result = create_private_directories((temp / "KelvoraData" / "WebView2").string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(error_text(result.error()), "Not a directory (os error 20)");
  std::ofstream(temp / "WebView2") << "x";
  result = create_private_directories((temp / "WebView2").string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(error_text(result.error()), "File exists (os error 17)");
}

TEST(RenderModeTest, SoftwareOnlyWhenForcedOrWithoutARenderNode) {
  struct Case {
    std::optional<std::string_view> forced;
    bool render_node;
    bool software_only;
  };
  const Case cases[] = {
      {std::nullopt, true, false}, {std::nullopt, false, true}, {"1", true, true},
      {"true", true, true},        {"0", true, false},          {"", true, false},
      {"0", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gl_is_software_only(c.forced, c.render_node), c.software_only)
        << (c.forced ? std::string(*c.forced) : "(unset)") << " render node " << c.render_node;
  }
}

TEST(RenderModeTest, SetsOnlyWhatTheUserLeftUnset) {
  constexpr const char* kept = "KELVORA_TEST_RENDER_KEPT";
  constexpr const char* added = "KELVORA_TEST_RENDER_ADDED";
  setenv(kept, "mine", 1);
  unsetenv(added);
  const EnvironmentSetting settings[] = {{kept, "1"}, {added, "disable"}};
  set_unset_environment(settings);
  EXPECT_STREQ(std::getenv(kept), "mine");
  EXPECT_STREQ(std::getenv(added), "disable");
  unsetenv(kept);
  unsetenv(added);
}

}  // namespace
}  // namespace kelvora::shell
