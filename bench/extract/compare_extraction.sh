#!/usr/bin/env bash
# Times the extraction pass (extract-selection: selection collection, selection test and the
# pass through the reader) side by side with `7z x` and the reader's extract-all, in one run:
#  - a 200,000-entry archive (all below one folder "root"), with one folder selected, with every
#    item selected and with every file item selected; the selection test must not be the
#    bottleneck: every-node and every-file cost at most 1.1x the one-folder pass;
#  - the 256 MiB AES-256 archives of the reader benchmark, where the pass must add no
#    measurable cost over extract-all and keep the reader's ratios against 7z.
# Prints the median elapsed time per program (whole processes), the pass's own time, ratios
# and targets. Outputs are compared by SHA-256 with 7z's once per archive.
#
# Usage: compare_extraction.sh [DATA_DIR [BIN_DIR]]   (defaults: build/bench-data, build/bin)
# RUNS=n sets the runs per program and archive (default 3). The AES archives and the key file
# come from bench/reader/compare_with_7z.sh, which is run once when they are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
data=$(mkdir -p "${1:-$root/build/bench-data}" && cd "${1:-$root/build/bench-data}" && pwd)
bin=${2:-$root/build/bin}
runs=${RUNS:-3}
ours=$bin/extract-selection
reader=$bin/extract-all

for program in "$ours" "$reader"; do
    [[ -x $program ]] || { echo "$program not found; build it first" >&2; exit 1; }
done
command -v 7z >/dev/null || { echo "7z is not installed" >&2; exit 1; }

if [[ ! -f $data/aes256-stored.zip || ! -f $data/aes256-deflate.zip ]]; then
    echo "making the AES-256 archives with bench/reader/compare_with_7z.sh"
    RUNS=1 "$root/bench/reader/compare_with_7z.sh" "$data" "$bin" >/dev/null
fi
key=$data/archive-password
password=$(<"$key")
export SEQUESTOR_PASSWORD_FILE=$key

# 200,000 small text files below root/, 100 per folder, deflated under ZipCrypto by 7z.
many=$data/many-200k.zip
if [[ ! -f $many ]]; then
    python3 - "$data/src-many" <<'PY'
import os, random, sys
rng = random.Random(200000)
words = ["".join(rng.choices("etaoinshrdlu", k=rng.randint(2, 9))) for _ in range(2000)]
for i in range(200000):
    folder = os.path.join(sys.argv[1], "root", "d%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%06d.txt" % i), "w") as out:
        out.write(" ".join(rng.choices(words, k=rng.randint(10, 60))) + "\n")
PY
    (cd "$data/src-many" && 7z a -tzip -mm=Deflate -mx=1 -mem=ZipCrypto -p"$password" "$many" root >/dev/null)
    rm -rf "$data/src-many"
fi

# measure OUTPUT_DIR COMMAND...: elapsed seconds of the whole process, then what it printed.
measure() {
    local out=$1
    shift
    rm -rf "$out"
    mkdir -p "$out"
    sync
    local start end printed
    start=$(date +%s.%N)
    printed=$("$@" | tr '\n' ' ')
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $printed"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
digest_tree() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "met" : "MISSED" }'; }

# time_programs ARCHIVE LABEL:ARGS...: fills process[LABEL] and pass[LABEL] with medians.
declare -A process pass
time_programs() {
    local archive=$1
    shift
    local -A process_times pass_times
    local run item label mode seconds printed
    for ((run = 0; run < runs; ++run)); do
        for item in "$@"; do
            label=${item%%=*}
            mode=${item#*=}
            case $label in
            7z) read -r seconds printed < <(measure "$data/out-$label" 7z x -y -p"$password" \
                    -o"$data/out-$label" "$archive") ;;
            extract-all) read -r seconds printed < <(measure "$data/out-$label" "$reader" \
                    "$archive" "$data/out-$label") ;;
            *) read -r seconds printed < <(measure "$data/out-$label" "$ours" "$archive" \
                    "$data/out-$label" "$mode")
               pass_times[$label]+="$(awk '{ print $2 }' <<<"$printed") " ;;
            esac
            process_times[$label]+="$seconds "
        done
        if ((run == 0)); then
            for item in "$@"; do
                label=${item%%=*}
                [[ $label == 7z ]] && continue
                cmp -s <(digest_tree "$data/out-$label") <(digest_tree "$data/out-7z") ||
                    { echo "$(basename "$archive"): $label and 7z wrote different files" >&2; status=1; }
            done
        fi
    done
    for item in "$@"; do
        label=${item%%=*}
        process[$label]=$(tr ' ' '\n' <<<"${process_times[$label]}" | grep . | median)
        [[ -n ${pass_times[$label]:-} ]] &&
            pass[$label]=$(tr ' ' '\n' <<<"${pass_times[$label]}" | grep . | median)
    done
    rm -rf "$data"/out-*
}

status=0
echo "peer: $(7z 2>/dev/null | grep -m1 -o '7-Zip[^:]*'), run as: 7z x -y -pPASSWORD -oDIR ARCHIVE"
echo "runs: $runs per program and archive, alternating; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "200,000 entries (ZipCrypto, deflate), whole process seconds and the pass's own seconds:"
time_programs "$many" one-folder=folder:root every-node=every-node every-file=every-file \
    extract-all=- 7z=-
printf '%-12s %10s %10s %s\n' program process_s pass_s "pass vs one-folder (target <=1.10)"
for label in one-folder every-node every-file; do
    r=$(ratio "${pass[$label]}" "${pass[one-folder]}")
    printf '%-12s %10s %10s %s %s\n' "$label" "${process[$label]}" "${pass[$label]}" "$r" \
        "$( [[ $label == one-folder ]] && echo "" || verdict "$r" 1.10)"
done
printf '%-12s %10s\n' extract-all "${process[extract-all]}" 7z "${process[7z]}"
echo "every-node vs 7z: $(ratio "${process[every-node]}" "${process[7z]}"), vs extract-all: $(ratio "${process[every-node]}" "${process[extract-all]}")"

echo
echo "256 MiB AES-256 archives, whole process seconds (the pass selects the one file item):"
printf '%-16s %10s %12s %8s %7s %12s %s\n' archive pass_s extract-all_s 7z_s vs_7z target vs_reader
for row in "aes256-stored 1.0" "aes256-deflate 0.85"; do
    read -r name target <<<"$row"
    time_programs "$data/$name.zip" pass="every-file" extract-all=- 7z=-
    r=$(ratio "${process[pass]}" "${process[7z]}")
    printf '%-16s %10s %12s %8s %7s %12s %s\n' "$name" "${process[pass]}" \
        "${process[extract-all]}" "${process[7z]}" "$r" "<=$target $(verdict "$r" "$target")" \
        "$(ratio "${process[pass]}" "${process[extract-all]}")"
done
exit $status
