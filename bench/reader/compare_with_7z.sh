#!/usr/bin/env bash
# Times extract-all against `7z x` on archives that 7z writes, side by side in one run, and
# prints the median elapsed time of each, the ratio ours/7z with its target, and peak memory.
# The outputs of both are compared by SHA-256 once per archive.
#
# Usage: compare_with_7z.sh [DATA_DIR [BIN_DIR]]   (defaults: build/bench-data, build/bin)
# RUNS=n sets the runs per program and archive (default 3). The archives and their inputs are
# made on the first run and kept in DATA_DIR (about 1.6 GiB with the outputs); the password is
# a random 64-character key file there, which extract-all reads through
# SEQUESTOR_PASSWORD_FILE.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
data=$(mkdir -p "${1:-$root/build/bench-data}" && cd "${1:-$root/build/bench-data}" && pwd)
bin=${2:-$root/build/bin}
runs=${RUNS:-3}
extract_all=$bin/extract-all

[[ -x $extract_all ]] || { echo "extract-all not found at $extract_all; build it first" >&2; exit 1; }
command -v 7z >/dev/null || { echo "7z is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed (it writes the text inputs)" >&2; exit 1; }

key=$data/archive-password
if [[ ! -s $key ]]; then
    # tr ends on SIGPIPE once head has its 64 bytes; that is not a failure here.
    (set +o pipefail && umask 077 && LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 64 >"$key")
fi
password=$(<"$key")
export SEQUESTOR_PASSWORD_FILE=$key

# Inputs: 256 MiB of random bytes; 256 MiB of word-like text (a 16 MiB piece repeated, far
# beyond deflate's 32 KiB window, so it compresses like fresh text); 10,000 small text files.
make_inputs() {
    local src=$data/src
    mkdir -p "$src"
    [[ -f $src/random.bin ]] || head -c $((256 << 20)) /dev/urandom >"$src/random.bin"
    [[ -f $src/text.txt && -d $src/small ]] && return
    python3 - "$src" <<'PY'
import itertools, os, random, sys
src = sys.argv[1]
rng = random.Random(20261215)
letters = "etaoinshrdlcumwfgypbvkjxqz"
weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1]
vocabulary = ["".join(rng.choices(letters, weights, k=rng.randint(1, 10))) for _ in range(20000)]
zipf = list(itertools.accumulate(1.0 / (i + 1) for i in range(len(vocabulary))))

def text(size):
    lines, total = [], 0
    while total < size:
        line = " ".join(rng.choices(vocabulary, cum_weights=zipf, k=rng.randint(5, 15))) + ".\n"
        lines.append(line)
        total += len(line)
    return "".join(lines)[:size].encode()

piece = text(16 << 20)
with open(os.path.join(src, "text.txt"), "wb") as out:
    for _ in range(16):
        out.write(piece)
for i in range(10000):
    folder = os.path.join(src, "small", "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.txt" % i), "wb") as out:
        out.write(text(rng.randint(200, 4000)))
PY
}

# make_archive NAME METHOD ENCRYPTION INPUT
make_archive() {
    local archive=$data/$1.zip
    [[ -f $archive ]] && return
    (cd "$data/src" && 7z a -tzip -mm="$2" -mem="$3" -p"$password" "$archive" "$4" >/dev/null)
}

# measure OUTPUT_DIR COMMAND...: prints "seconds peak_kib" of one run into an empty OUTPUT_DIR.
measure() {
    local out=$1
    shift
    rm -rf "$out"
    mkdir -p "$out"
    sync
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$data/peak" "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(<"$data/peak")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

digest_tree() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

make_inputs
make_archive aes256-stored Copy AES256 random.bin
make_archive zipcrypto-stored Copy ZipCrypto random.bin
make_archive aes256-deflate Deflate AES256 text.txt
make_archive zipcrypto-deflate Deflate ZipCrypto text.txt
make_archive aes256-small Deflate AES256 small

echo "extract-all: $extract_all"
echo "peer: $(7z 2>/dev/null | grep -m1 -o '7-Zip[^:]*'), run as: 7z x -y -pPASSWORD -oDIR ARCHIVE"
echo "runs: $runs per program and archive, alternating; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %9s %9s %7s %7s %11s %11s %s\n' archive ours_s 7z_s ratio target ours_peak 7z_peak result
status=0
for row in "aes256-stored 1.0" "aes256-deflate 0.85" "zipcrypto-stored 0.85" \
    "zipcrypto-deflate 0.85" "aes256-small 1.0"; do
    read -r name target <<<"$row"
    archive=$data/$name.zip
    ours_times=() peer_times=() ours_peak=0 peer_peak=0
    for ((run = 0; run < runs; ++run)); do
        read -r seconds peak < <(measure "$data/out-ours" "$extract_all" "$archive" "$data/out-ours")
        ours_times+=("$seconds")
        ((peak > ours_peak)) && ours_peak=$peak
        read -r seconds peak < <(measure "$data/out-7z" 7z x -y -p"$password" -o"$data/out-7z" "$archive")
        peer_times+=("$seconds")
        ((peak > peer_peak)) && peer_peak=$peak
        if ((run == 0)) && ! cmp -s <(digest_tree "$data/out-ours") <(digest_tree "$data/out-7z"); then
            echo "$name: extract-all and 7z wrote different files" >&2
            status=1
        fi
    done
    ours=$(printf '%s\n' "${ours_times[@]}" | median)
    peer=$(printf '%s\n' "${peer_times[@]}" | median)
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "met" : "MISSED" }')
    printf '%-18s %9s %9s %7s %7s %8s KiB %7s KiB %s\n' "$name" "$ours" "$peer" "$ratio" \
        "<=$target" "$ours_peak" "$peer_peak" "$verdict"
done
rm -rf "$data/out-ours" "$data/out-7z" "$data/peak"
exit $status
