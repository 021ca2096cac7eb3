#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build and once in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. GUI tests run on a virtual X display.
# Then ThreadSanitizer over what runs on the archive reader's own thread: only the test binaries
# that drive it, and of their cases only those with the thread at work (label "worker").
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

tsan_tests=(reader_worker_test entry_stream_test entry_bzip2_test fuzz_smoke_test
            extraction_pass_test extraction_progress_test)
cmake -S . -B build-tsan -DSEQUESTOR_TSAN=ON -DSEQUESTOR_TESTS=ON -DSEQUESTOR_GUI=ON -DSEQUESTOR_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L worker
