#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and once in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. GUI tests run on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES $RUN_PACKAGES $TEST_PACKAGES

export NO_AT_BRIDGE=1
jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite build -DSEQUESTOR_SANITIZE=OFF -DSEQUESTOR_TESTS=ON -DSEQUESTOR_GUI=ON
UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan -DSEQUESTOR_SANITIZE=ON -DSEQUESTOR_TESTS=ON -DSEQUESTOR_GUI=ON -DSEQUESTOR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
