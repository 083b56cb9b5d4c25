#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::shell {

// The page's text starts its font list with `system-ui`, "the desktop's user-interface font".
// WebKitGTK here hands that name to fontconfig as a family name, and fontconfig knows it only
// through a list of a few fonts (Cantarell, Noto Sans UI, Segoe UI) that is often not installed;
// WebKit then rejects the stand-in fontconfig offers and looks up every further family of the
// list, for each size and weight the page uses, which held the first drawing of the unlock screen
// back by a large part of the start. So the web process gets a font configuration of its own that
// names the desktop's interface font (GTK's gtk-font-name, as the desktop sets it) for
// `system-ui`, and then loads the configuration fontconfig would have loaded anyway: every font
// and rule of the system and of the user still apply.

// The font families of a GTK font name ("Cantarell 11", "Noto Sans, DejaVu Sans Bold 10"), in
// their order; none when it names no family.
std::vector<std::string> interface_font_families(const char* gtk_font_name);

// The configuration's text: `system-ui` preferring FAMILIES, then the configuration fontconfig
// would load without it: STARTED_WITH (the FONTCONFIG_FILE the program was started with), or the
// default fonts.conf from fontconfig's own search path.
std::string interface_font_config(const std::vector<std::string>& families,
                                  std::optional<std::string_view> started_with);

// Writes the configuration for the desktop's interface font into DATA_DIR (the program's private
// profile folder) and sets FONTCONFIG_FILE to it for the web processes the program starts. After
// gtk_init (the desktop's settings are read then) and before the first web view. Returns the
// FONTCONFIG_FILE the program was started with (nullopt: it was not set), which the programs the
// shell launches for the user get back; nothing changes when the desktop names no font or the file
// cannot be written.
std::optional<std::string> name_interface_font_for_pages(const std::string& data_dir);

}  // namespace kelvora::shell
