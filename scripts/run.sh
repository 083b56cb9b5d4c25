#!/usr/bin/env bash
# Installs what is missing, builds the release application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release --target kelvora
exec build/release/src/shell/gtk/kelvora "$@"
