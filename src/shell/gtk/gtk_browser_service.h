#pragma once

#include <optional>
#include <string>

#include "shell/host.h"

namespace kelvora::shell {

// Hands an address to the desktop's default handler (g_app_info_launch_default_for_uri): the URL
// is one argument, no shell is involved.
class GtkBrowserService final : public BrowserService {
 public:
  Result<void> open_uri(const SecretText& uri) override;

  // The FONTCONFIG_FILE the program was started with (nullopt: none), which the launched program
  // gets instead of the one the shell set for its own page (interface_font.h). Before the first
  // launch, on the UI thread.
  void keep_started_font_configuration(std::optional<std::string> started_with) {
    started_font_configuration_ = std::move(started_with);
  }

 private:
  std::optional<std::string> started_font_configuration_;
};

// The launch itself, with the font configuration the program was started with; runs on the
// calling thread.
Result<void> launch_default_for_uri(const SecretText& uri,
                                    const std::optional<std::string>& started_font_configuration);

}  // namespace kelvora::shell
