#!/usr/bin/env bash
# Times bin/list-tree against `unzip -l` and `7z l` on the same generated archives, whole
# processes side by side, and prints the ratios. Best of three runs for the time; peak resident
# memory of the same runs.
# usage: bench/listing/compare_listing.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=${1:-build}
data="$build/bench-data"
mkdir -p "$data"

archive_for() {
    local shape=$1 count=$2
    local path="$data/listing-$shape-$count.zip"
    [ -f "$path" ] || "$build/bin/make-listing-archive" "$path" "$shape" "$count"
    echo "$path"
}

report=$(mktemp)
trap 'rm -f "$report"' EXIT

# Prints "seconds kilobytes": the shortest time and the largest peak of three runs.
measure() {
    local best_time="" peak=0 run t m
    for run in 1 2 3; do
        /usr/bin/time -o "$report" -f "%e %M" "$@" >/dev/null 2>&1
        read -r t m <"$report"
        if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best_time $peak"
}

printf '%-34s %-10s %8s %10s\n' archive program seconds peak-KiB
for shape in "many-folders 1000000" "one-folder 200000"; do
    # shellcheck disable=SC2086
    archive=$(archive_for $shape)
    read -r tree_t tree_m < <(measure "$build/bin/list-tree" "$archive")
    read -r unzip_t unzip_m < <(measure unzip -l "$archive")
    read -r sz_t sz_m < <(measure 7z l "$archive")
    name=$(basename "$archive")
    printf '%-34s %-10s %8s %10s\n' "$name" list-tree "$tree_t" "$tree_m"
    printf '%-34s %-10s %8s %10s\n' "$name" "unzip -l" "$unzip_t" "$unzip_m"
    printf '%-34s %-10s %8s %10s\n' "$name" "7z l" "$sz_t" "$sz_m"
    awk -v a="$tree_t" -v b="$unzip_t" -v c="$tree_m" -v d="$sz_m" -v n="$name" 'BEGIN {
        printf "%s: time list-tree / unzip -l = %.2f (target <= 1.0); peak memory list-tree / 7z l = %.2f (target < 1.0)\n",
               n, (b > 0 ? a / b : 0), c / d }'
done
