#pragma once

#include <array>
#include <cstdint>

namespace kelvora::config {

inline constexpr int DEFAULT_WINDOW_ICON_SIZE = 32;

// 32 x 32 pixels of 8-bit RGBA (4096 bytes): a green keyhole on a dark rounded square.
const std::array<std::uint8_t, 4096>& default_window_icon_pixels();

}  // namespace kelvora::config
