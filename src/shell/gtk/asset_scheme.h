#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"

namespace kelvora::shell {

inline constexpr const char* ASSET_SCHEME = "kelvora";
inline constexpr const char* START_PAGE_URI = "kelvora://localhost/index.html";
// The start page after the web process ended; the page then says why the vault is locked.
inline constexpr const char* RELOAD_AFTER_WEB_PROCESS_END_URI =
    "kelvora://localhost/index.html#web-process-ended";

// One asset ready to serve.
struct ServedAsset {
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// The asset for `path` ("/" is the start page), unpacked; none for an unknown path or a stored
// entry that does not unpack to its recorded size.
std::optional<ServedAsset> unpack_asset(const config::AssetTable& table, std::string_view path);

// Serves the asset table under kelvora://localhost/ with the content type, the served content
// security policy and nosniff on every response. The scheme is registered as secure.
class AssetScheme {
 public:
  AssetScheme(const config::AssetTable& table, std::string served_policy)
      : table_(table), served_policy_(std::move(served_policy)) {}

  void register_on(WebKitWebContext* context);

 private:
  static void handle(WebKitURISchemeRequest* request, gpointer self);
  // Finishes the request with the asset or a 404 and answers true; a throw leaves it unfinished.
  bool serve(WebKitURISchemeRequest* request);

  config::AssetTable table_;
  std::string served_policy_;
};

}  // namespace kelvora::shell
