#!/usr/bin/env bash
# Builds the Windows programs and their packages (the portable zip and the installer) from this
# Linux machine: the libraries first (scripts/windows-deps.sh, which builds each only once), then
# the cross build of the windows preset in build-windows/ with Debian's MinGW-w64. With --test,
# also runs the tests under Wine on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
./scripts/windows-deps.sh
source scripts/compiler_cache.sh

jobs=$(nproc)
cmake --preset windows >/dev/null
nice cmake --build --preset windows -j"$jobs"
echo "Windows programs in build-windows/bin, packages in build-windows:"
ls build-windows/*.zip build-windows/*-setup.exe

if [ "${1:-}" = --test ]; then
    # shellcheck disable=SC2086
    install_missing $WINDOWS_TEST_PACKAGES
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows -j"$jobs"
fi
