#!/usr/bin/env bash
# Installs what is missing, builds (the dev preset of CMakePresets.json), and starts Orvane
# Sequestor.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES $RUN_PACKAGES
source scripts/compiler_cache.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target orvane-sequestor
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/bin/orvane-sequestor
fi
echo "No display: starting on a virtual X display (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/orvane-sequestor
