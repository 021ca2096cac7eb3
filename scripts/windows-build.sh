#!/usr/bin/env bash
# Builds the Windows programs from this Linux machine: the libraries first (scripts/windows-deps.sh,
# which builds each only once), then a cross build in build-windows/ (or $SEQUESTOR_WINDOWS_BUILD)
# with Debian's MinGW-w64. With --test, also runs the tests under Wine on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
./scripts/windows-deps.sh

dir=${SEQUESTOR_WINDOWS_BUILD:-build-windows}
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DSEQUESTOR_BENCH=OFF \
    "${launcher[@]}" >/dev/null
nice cmake --build "$dir" -j"$jobs"
echo "Windows programs in $dir/bin"

if [ "${1:-}" = --test ]; then
    # shellcheck disable=SC2086
    install_missing $WINDOWS_TEST_PACKAGES
    NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$dir" --output-on-failure -j"$jobs"
fi
