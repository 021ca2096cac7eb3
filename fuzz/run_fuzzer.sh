#!/usr/bin/env bash
# Builds the archive fuzzer with clang, writes the seed corpus from the fixture writer and fuzzes
# for the given number of seconds (default 600). Findings land in fuzz-corpus/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DSEQUESTOR_FUZZ=ON -DSEQUESTOR_GUI=OFF \
    -DSEQUESTOR_TESTS=OFF -DSEQUESTOR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target archive_fuzzer write_seed_corpus
mkdir -p fuzz-corpus/seeds fuzz-corpus/work fuzz-corpus/crashes
"$build/bin/write_seed_corpus" fuzz-corpus/seeds
"$build/bin/archive_fuzzer" -dict=fuzz/archive.dict -max_len=1048576 -timeout=10 \
    -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=fuzz-corpus/crashes/ fuzz-corpus/work fuzz-corpus/seeds
