#!/usr/bin/env bash
# What progress reporting costs the passes: the window's extraction pass (extract-selection, every
# file item selected) and its listing pass (list-tree) with and without a progress sink, side by
# side in one run, alternating, on the 200,000 entries in one folder, the 256 MiB AES-256 archive and the
# 1,000,000-entry listing archive. Prints the median and the fastest run of each and the cost in
# percent by both (target: at most 2). On a shared machine the spread of one program's runs can
# exceed the cost looked for; the fastest run, which noise only slows, is then the steadier one.
#
# Usage: progress_cost.sh [DATA_DIR [BIN_DIR]]   (defaults: build/bench-data, build/bin)
# RUNS=n sets the runs per variant (default 5). The archives come from bench/compare_with_peers.sh
# (run it once first); the key file is DATA_DIR/archive-password.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-$root/build/bench-data}
bin=${2:-$root/build/bin}
runs=${RUNS:-5}
export SEQUESTOR_PASSWORD_FILE=$data/archive-password

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -g | head -n 1; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f%%", 100 * (b - a) / a }'; }

# seconds COMMAND...: the wall time of one run, its output discarded.
seconds() {
    local start end
    sync
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# compare LABEL COMMAND...: the command without and with --progress (appended), alternating.
compare() {
    local label=$1
    shift
    local without=() with=()
    for ((run = 0; run < runs; ++run)); do
        rm -rf "$data/out-progress"
        without+=("$(seconds "$@")")
        rm -rf "$data/out-progress"
        with+=("$(seconds "$@" --progress)")
    done
    rm -rf "$data/out-progress"
    local plain reported plain_fastest reported_fastest
    plain=$(printf '%s\n' "${without[@]}" | median)
    reported=$(printf '%s\n' "${with[@]}" | median)
    plain_fastest=$(printf '%s\n' "${without[@]}" | fastest)
    reported_fastest=$(printf '%s\n' "${with[@]}" | fastest)
    printf '%-28s %10s %10s %8s %10s %10s %8s\n' "$label" "$plain" "$reported" \
        "$(percent "$plain" "$reported")" "$plain_fastest" "$reported_fastest" \
        "$(percent "$plain_fastest" "$reported_fastest")"
}

for archive in one-folder-200k.zip aes256-stored.zip listing-many-folders-1000000.zip; do
    [[ -f $data/$archive ]] || { echo "$data/$archive is missing: make it first" >&2; exit 1; }
done
echo "runs: $runs per variant, alternating; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %10s %10s %8s %10s %10s %8s\n' pass median_s with_s cost fastest_s with_s cost
compare "extraction 200,000 entries" "$bin/extract-selection" "$data/one-folder-200k.zip" \
    "$data/out-progress" every-file
compare "extraction 256 MiB AES-256" "$bin/extract-selection" "$data/aes256-stored.zip" \
    "$data/out-progress" every-file
compare "listing 1,000,000 entries" "$bin/list-tree" "$data/listing-many-folders-1000000.zip"
