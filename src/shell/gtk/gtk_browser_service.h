#pragma once

#include "shell/host.h"

namespace kelvora::shell {

// Hands an address to the desktop's default handler (g_app_info_launch_default_for_uri): the URL
// is one argument, no shell is involved.
class GtkBrowserService final : public BrowserService {
 public:
  Result<void> open_uri(const SecretText& uri) override;
};

// The launch itself; runs on the calling thread.
Result<void> launch_default_for_uri(const SecretText& uri);

}  // namespace kelvora::shell
