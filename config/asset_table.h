#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvora::config {

// One file of the page, stored Brotli-compressed and keyed by its absolute path on the page's
// origin (for example "/index.html").
struct EmbeddedAsset {
  std::string_view path;
  std::string_view content_type;
  std::span<const std::uint8_t> compressed;
  std::size_t unpacked_size = 0;
};

// The page's files as the build packed them, plus the hash source of the page script
// ("'sha256-" + Base64 + "'") that the shell adds to script-src when it serves a page.
struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  std::string_view script_hash_source;

  // The asset stored under exactly `path`, or null.
  const EmbeddedAsset* find(std::string_view path) const {
    for (const auto& asset : assets) {
      if (asset.path == path) return &asset;
    }
    return nullptr;
  }
};

// The table generated at build time from web/ (defined in the packer's output, linked through
// the kelvora_assets library).
AssetTable embedded_assets();

}  // namespace kelvora::config
