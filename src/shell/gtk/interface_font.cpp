#include "shell/gtk/interface_font.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "core/unicode_text.h"

namespace kelvora::shell {
namespace {

constexpr const char* CONFIG_FILE_NAME = "/interface-font.conf";

std::string escaped(std::string_view text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string out = escaped;
  g_free(escaped);
  return out;
}

}  // namespace

std::vector<std::string> interface_font_families(const char* gtk_font_name) {
  std::vector<std::string> families;
  if (gtk_font_name == nullptr) return families;
  PangoFontDescription* description = pango_font_description_from_string(gtk_font_name);
  const char* list = pango_font_description_get_family(description);
  const std::string_view names = list == nullptr ? std::string_view{} : std::string_view(list);
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    const std::string_view family = trim_white_space(names.substr(start, comma - start));
    if (!family.empty()) families.emplace_back(family);
    start = comma + 1;
  }
  pango_font_description_free(description);
  return families;
}

std::string interface_font_config(const std::vector<std::string>& families,
                                  std::optional<std::string_view> started_with) {
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<!-- Written by Kelvora at each start, for its page: system-ui is the desktop's interface "
      "font. -->\n"
      "<fontconfig>\n"
      "  <alias binding=\"same\">\n"
      "    <family>system-ui</family>\n"
      "    <prefer>";
  for (const auto& family : families) text += "<family>" + escaped(family) + "</family>";
  // Before the configuration it loads, so that its rules also resolve a generic name ("Sans").
  text += "</prefer>\n  </alias>\n  <include ignore_missing=\"no\">" +
          escaped(started_with ? *started_with : "fonts.conf") + "</include>\n</fontconfig>\n";
  return text;
}

std::optional<std::string> name_interface_font_for_pages(const std::string& data_dir) {
  const char* started = g_getenv("FONTCONFIG_FILE");
  const std::optional<std::string> started_with =
      started == nullptr || *started == '\0' ? std::nullopt : std::optional<std::string>(started);

  gchar* font_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &font_name, nullptr);
  const std::vector<std::string> families = interface_font_families(font_name);
  g_free(font_name);
  if (families.empty()) return started_with;

  const std::string path = data_dir + CONFIG_FILE_NAME;
  const std::string text = interface_font_config(families, started_with);
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return started_with;
  }
  setenv("FONTCONFIG_FILE", path.c_str(), 1);
  return started_with;
}

}  // namespace kelvora::shell
