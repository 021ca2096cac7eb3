#!/usr/bin/env bash
# Installs what is missing, checks that every tracked C++ source is formatted as .clang-format
# says, builds, and runs every test: once in the normal build and once in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (the presets dev and asan of CMakePresets.json,
# where warnings are errors). GUI tests run on a virtual X display. Then ThreadSanitizer over what
# runs on the archive reader's own thread (preset tsan): only the test binaries that drive it,
# and of their cases only those with the thread at work (label worker). Last, the Windows
# programs and packages, cross-built (scripts/windows-build.sh, whose libraries are cached outside
# the clone), and their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES $RUN_PACKAGES $TEST_PACKAGES
source scripts/compiler_cache.sh

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

export NO_AT_BRIDGE=1
jobs=$(nproc)

run_suite() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" -j"$jobs"
}

run_suite dev
run_suite asan
run_suite tsan
./scripts/windows-build.sh --test
