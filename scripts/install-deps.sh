#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root, or with sudo).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libssl-dev libargon2-dev libicu-dev libfmt-dev libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev esbuild
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsimdjson-dev
  # The fonts the page's style sheet names, which cover every symbol it shows.
  fonts-dejavu-core fonts-noto-color-emoji fonts-symbola fonts-wqy-microhei
)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xdotool xclip imagemagick chromium xauth dbus-x11 desktop-file-utils)
  # The window benchmarks: a window manager, the reference program, the probe's X extensions.
  packages+=(openbox keepassxc x11-utils libxdamage-dev libxtst-dev)
  # Node.js with npm: Debian's nodejs needs its npm package; other builds of nodejs bring npm
  # themselves and conflict with Debian's npm.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
