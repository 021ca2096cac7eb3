#!/usr/bin/env bash
# Builds the archive fuzzer with clang in build-fuzz/ (the fuzz preset of CMakePresets.json),
# makes the seed corpus (the fixture writer's archives and the installed independent writers')
# and fuzzes on one core for the given number of seconds (default 600). New inputs collect in
# fuzz-corpus/work/, findings land in fuzz-corpus/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build-fuzz
source scripts/compiler_cache.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
mkdir -p fuzz-corpus/work fuzz-corpus/crashes
# Every entry opened allocates the reader's 16 KiB buffer; with the default 256 MiB quarantine
# those allocations keep touching fresh pages, which costs more than the reading.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
# Inputs stay below 256 KiB (the target ignores larger ones); -timeout and -rss_limit_mb catch
# an input that escapes the target's own caps on entries, bytes and key derivations.
"$build/bin/archive_fuzzer" -dict=fuzz/archive.dict -max_len=262144 -timeout=10 \
    -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=fuzz-corpus/crashes/ fuzz-corpus/work "$build/fuzz/seeds"
