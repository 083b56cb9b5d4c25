#include "config/default_window_icon.h"

#include <cstdlib>

namespace kelvora::config {
namespace {

constexpr bool inside_rounded_square(int x, int y) {
  // 2 px margin, corner radius 6.
  constexpr int lo = 2;
  constexpr int hi = 29;
  constexpr int r = 6;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
  const int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
  const int dx = x - cx;
  const int dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

constexpr bool inside_keyhole(int x, int y) {
  const int dx = x - 16;
  const int dy = y - 13;
  if (dx * dx + dy * dy <= 25) return true;         // the round head
  return y >= 13 && y <= 24 && x >= 14 && x <= 17;  // the slot
}

constexpr std::array<std::uint8_t, 4096> make_icon() {
  std::array<std::uint8_t, 4096> pixels{};
  for (int y = 0; y < DEFAULT_WINDOW_ICON_SIZE; ++y) {
    for (int x = 0; x < DEFAULT_WINDOW_ICON_SIZE; ++x) {
      const auto at = static_cast<std::size_t>((y * DEFAULT_WINDOW_ICON_SIZE + x) * 4);
      if (!inside_rounded_square(x, y)) continue;  // transparent
      const bool hole = inside_keyhole(x, y);
      pixels[at + 0] = hole ? 0x00 : 0x11;
      pixels[at + 1] = hole ? 0xff : 0x18;
      pixels[at + 2] = hole ? 0x99 : 0x27;
      pixels[at + 3] = 0xff;
    }
  }
  return pixels;
}

constexpr std::array<std::uint8_t, 4096> ICON = make_icon();

}  // namespace

const std::array<std::uint8_t, 4096>& default_window_icon_pixels() {
  return ICON;
}

}  // namespace kelvora::config
