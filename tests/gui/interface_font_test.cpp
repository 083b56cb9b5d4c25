#include "shell/gtk/interface_font.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::shell {
namespace {

TEST(InterfaceFontTest, FamiliesOfGtkFontNames) {
  const struct {
    const char* font_name;
    std::vector<std::string> families;
  } cases[] = {
      {"Cantarell 11", {"Cantarell"}},
      {"Sans 10", {"Sans"}},
      {"Noto Sans, DejaVu Sans Bold 10", {"Noto Sans", "DejaVu Sans"}},
      {"WenQuanYi Micro Hei 10", {"WenQuanYi Micro Hei"}},
      {"12", {}},
      {"", {}},
      {nullptr, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interface_font_families(c.font_name), c.families)
        << (c.font_name == nullptr ? "(null)" : c.font_name);
  }
}

TEST(InterfaceFontTest, NamesAreTextOfTheConfigurationNotMarkup) {
  const std::string text =
      interface_font_config({"A<b>&\"c\"</family><dir>/tmp</dir>"}, "/home/u/<fonts>&.conf");
  EXPECT_NE(
      text.find("<family>A&lt;b&gt;&amp;&quot;c&quot;&lt;/family&gt;&lt;dir&gt;/tmp&lt;/dir&gt;"
                "</family>"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(">/home/u/&lt;fonts&gt;&amp;.conf</include>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<dir>"), std::string::npos) << text;
}

// Loaded by fontconfig itself: system-ui comes out as the desktop's family, from the fonts the
// default configuration (which the file includes) finds.
TEST(InterfaceFontTest, FontconfigMatchesSystemUiToTheDesktopFamily) {
  const std::string text = interface_font_config({"WenQuanYi Micro Hei"}, std::nullopt);
  FcConfig* config = FcConfigCreate();
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()),
                                             FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config));
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("system-ui"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "WenQuanYi Micro Hei");
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

}  // namespace
}  // namespace kelvora::shell
