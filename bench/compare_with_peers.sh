#!/usr/bin/env bash
# Times sequestor against the general archivers on the same archives, side by side in one run:
# `sequestor extract` against `7z x`, `bsdtar -x` and, for traditional encryption only,
# `unzip -P`; `sequestor list` against `7z l`, `bsdtar -t` and `unzip -l`. The programs take
# turns run by run, each extraction into an empty folder after a sync. For every row it prints
# the median elapsed time, user and system CPU time and the peak resident memory of each program,
# the ratios of ours to each peer, and the verdict against the row's target: on the encrypted
# rows ours against 7z (elapsed time, with user and system CPU beside it), elsewhere against the
# fastest peer. The files that sequestor and 7z write are compared by SHA-256 once per extraction
# row. Every extraction row also runs
# `sequestor extract --report` and prints what the report costs over the plain extraction (target:
# at most 10%).
#
# Extraction rows (7z writes them): 256 MiB of random bytes stored and 256 MiB of text
# deflated, each under AES-256 and under traditional encryption; 10,000 small AES-256 entries;
# 200,000 small traditional entries in one folder. Listing rows: 1,000,000 entries in 1,000
# folders and 200,000 in one folder in scrambled order (bin/make-listing-archive), and the
# 200,000 entries that 7z wrote.
#
# Usage: compare_with_peers.sh [--window-pass] [--one-core] [DATA_DIR [BIN_DIR]]
#        (defaults: build/bench-data, build/bin)
# RUNS=n sets the runs per program and row (default 3); ROWS="NAME ..." runs only those rows.
# --window-pass adds to each extraction row the window's extraction pass (bin/extract-selection,
# every file item selected) and the reader alone (bin/extract-all), to each listing row the
# window's listing pass (bin/list-tree), and, on the 200,000 entries in one folder, the pass with
# one folder item and with every item selected: the selection test must not be what costs.
# --one-core adds to each extraction row sequestor confined to one processor (taskset -c 0),
# where the reader keeps every entry on one thread, and sequestor with the reader told to
# (SEQUESTOR_READER_THREADS=1) on both: neither may be slower than the reading on one thread was.
#
# The archives are made when missing and kept in DATA_DIR (about 1.7 GiB with their inputs, and
# up to 1.5 GiB more for the outputs while a row runs). The password is a random 64-character
# key file there, readable by its owner only, that the peers get on their command lines.
# Exit status 1 when a run failed or two programs wrote different files; a missed target is
# only reported in the table.
set -euo pipefail
export LC_NUMERIC=C

window_pass=false
one_core=false
while [[ ${1:-} == --* ]]; do
    case $1 in
    --window-pass) window_pass=true ;;
    --one-core) one_core=true ;;
    *) echo "usage: $0 [--window-pass] [--one-core] [DATA_DIR [BIN_DIR]]" >&2; exit 2 ;;
    esac
    shift
done
root=$(cd "$(dirname "$0")/.." && pwd)
data=$(mkdir -p "${1:-$root/build/bench-data}" && cd "${1:-$root/build/bench-data}" && pwd)
bin=$(cd "${2:-$root/build/bin}" && pwd) || { echo "no programs folder ${2:-$root/build/bin}" >&2; exit 1; }
runs=${RUNS:-3}
rows_wanted=${ROWS:-}

ours=(sequestor make-listing-archive)
$window_pass && ours+=(extract-selection extract-all list-tree)
for program in "${ours[@]}"; do
    [[ -x $bin/$program ]] || { echo "$bin/$program not found; build it first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed" >&2; exit 1; }
$one_core && { command -v taskset >/dev/null || { echo "taskset is not installed" >&2; exit 1; }; }
peers=()
for peer in 7z bsdtar unzip; do
    if command -v "$peer" >/dev/null; then
        peers+=("$peer")
    else
        echo "$peer is not installed: skipped"
    fi
done
has_peer() { [[ " ${peers[*]} " == *" $1 "* ]]; }

key=$data/archive-password
if [[ ! -s $key ]]; then
    # tr ends on SIGPIPE once head has its 64 bytes; that is not a failure here.
    (set +o pipefail && umask 077 && LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 64 >"$key")
fi
chmod 600 "$key"
password=$(<"$key")
# extract-selection and extract-all have no option for the key file.
export SEQUESTOR_PASSWORD_FILE=$key

scratch=$data/run
trap 'rm -rf "$scratch" "$data"/out-*' EXIT
mkdir -p "$scratch"

# Inputs of the extraction archives: 256 MiB of random bytes; 256 MiB of word-like text (a
# 16 MiB piece repeated, far beyond deflate's 32 KiB window, so it compresses like fresh
# text); 10,000 small text files in 100 folders.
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

need_7z() {
    has_peer 7z || { echo "7z is not installed; it makes $1" >&2; exit 1; }
    command -v python3 >/dev/null || { echo "python3 is not installed; it writes the inputs of $1" >&2; exit 1; }
}

# make_archive NAME METHOD ENCRYPTION INPUT
make_archive() {
    local archive=$data/$1.zip
    [[ -f $archive ]] && return
    need_7z "$1.zip"
    echo "making $1.zip"
    make_inputs
    (cd "$data/src" && 7z a -tzip -mm="$2" -mem="$3" -p"$password" "$archive" "$4" >/dev/null)
}

# 200,000 small text files, all in the folder root/, deflated under traditional encryption so
# that unzip takes part.
make_one_folder_archive() {
    local archive=$data/one-folder-200k.zip
    [[ -f $archive ]] && return
    need_7z one-folder-200k.zip
    echo "making one-folder-200k.zip"
    rm -rf "$data/src-one-folder"
    python3 - "$data/src-one-folder/root" <<'PY'
import os, random, sys
rng = random.Random(200000)
words = ["".join(rng.choices("etaoinshrdlu", k=rng.randint(2, 9))) for _ in range(2000)]
os.makedirs(sys.argv[1])
for i in range(200000):
    with open(os.path.join(sys.argv[1], "f%06d.txt" % i), "w") as out:
        out.write(" ".join(rng.choices(words, k=rng.randint(10, 60))) + "\n")
PY
    (cd "$data/src-one-folder" && 7z a -tzip -mm=Deflate -mem=ZipCrypto -p"$password" "$archive" root >/dev/null)
    rm -rf "$data/src-one-folder"
}

# Stored empty entries, unencrypted, named listing-SHAPE-COUNT.zip (bench/listing shapes):
# many-folders spreads them over 1,000 folders in turns, one-folder puts them in one folder in
# scrambled name order, which 7z never writes.
make_listing_archive() {
    local shape_and_count=${1#listing-}
    shape_and_count=${shape_and_count%.zip}
    [[ -f $data/$1 ]] && return
    echo "making $1"
    "$bin/make-listing-archive" "$data/$1" "${shape_and_count%-*}" "${shape_and_count##*-}"
}

# What each program runs; the words are split before the fields are filled in, so paths keep
# their spaces. {key} is the password itself, printed only as KEY.
declare -A command_of=(
    [x:sequestor]='{bin}/sequestor --quiet --password-file {keyfile} extract {archive} -d {dir}'
    [x:sequestor-1cpu]='taskset -c 0 {bin}/sequestor --quiet --password-file {keyfile} extract {archive} -d {dir}'
    [x:sequestor-1thread]='env SEQUESTOR_READER_THREADS=1 {bin}/sequestor --quiet --password-file {keyfile} extract {archive} -d {dir}'
    [x:sequestor-report]='{bin}/sequestor --quiet --password-file {keyfile} extract {archive} -d {dir} --report {dir}.json'
    [x:7z]='7z x -y -p{key} -o{dir} {archive}'
    [x:bsdtar]='bsdtar -x --passphrase {key} -C {dir} -f {archive}'
    [x:unzip]='unzip -q -P {key} {archive} -d {dir}'
    [x:pass]='{bin}/extract-selection {archive} {dir} every-file'
    [x:pass-folder]='{bin}/extract-selection {archive} {dir} folder:root'
    [x:pass-nodes]='{bin}/extract-selection {archive} {dir} every-node'
    [x:extract-all]='{bin}/extract-all {archive} {dir}'
    [l:sequestor]='{bin}/sequestor list {archive}'
    [l:7z]='7z l {archive}'
    [l:bsdtar]='bsdtar -tf {archive}'
    [l:unzip]='unzip -l {archive}'
    [l:list-tree]='{bin}/list-tree {archive}'
)

# run_once PROGRAM ARCHIVE: one run of PROGRAM into an empty $data/out-NAME, its standard output
# kept in $scratch/NAME.out for extract-selection and discarded otherwise. Sets elapsed_us,
# user_us, system_us, peak_kib and exit_code.
run_once() {
    local program=$1 archive=$2 name=${1#*:}
    local out=$data/out-$name printed=/dev/null word
    local -a words argv=()
    read -ra words <<<"${command_of[$program]}"
    for word in "${words[@]}"; do
        word=${word//\{bin\}/"$bin"}
        word=${word//\{keyfile\}/"$key"}
        word=${word//\{key\}/"$password"}
        word=${word//\{archive\}/"$archive"}
        argv+=("${word//\{dir\}/"$out"}")
    done
    [[ $name == pass* ]] && printed=$scratch/$name.out
    rm -rf "$out"
    [[ $program == x:* ]] && mkdir -p "$out"
    sync
    local start=${EPOCHREALTIME/./}
    /usr/bin/time -f '%M %U %S' -o "$scratch/usage" "${argv[@]}" </dev/null >"$printed" \
        2>"$scratch/stderr" && exit_code=0 || exit_code=$?
    elapsed_us=$((${EPOCHREALTIME/./} - start))
    read -r peak_kib user_us system_us < <(tail -n 1 "$scratch/usage" |
        awk '{ printf "%d %d %d\n", $1, $2 * 1e6 + 0.5, $3 * 1e6 + 0.5 }')
}

digest_tree() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

# compare_outputs NAME PROGRAM...: the files that each of our programs wrote against 7z's.
compare_outputs() {
    local name=$1 program label reference
    shift
    has_peer 7z && [[ -z ${failed[7z]:-} ]] || return 0
    reference=$(digest_tree "$data/out-7z" | sha256sum)
    for program in "$@"; do
        label=${program#*:}
        has_peer "$label" && continue
        if [[ $(digest_tree "$data/out-$label" | sha256sum) != "$reference" ]]; then
            echo "$name: $label and 7z wrote different files" >&2
            failed[$label]=1
            status=1
        fi
    done
}

# Whole microseconds, so that the shell can compare them.
median() {
    sort -n | awk '{ v[NR] = $1 }
        END { printf "%d\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

status=0
declare -A median_us median_user_us median_system_us peak pass_us failed

# time_row KIND NAME ARCHIVE PROGRAM...: runs the programs in turn RUNS times over ARCHIVE
# and fills median_us, median_user_us, median_system_us, peak, failed and, for
# extract-selection, pass_us (its own seconds).
time_row() {
    local kind=$1 name=$2 archive=$3
    shift 3
    local -A times user_times system_times passes
    local run program label
    median_us=() median_user_us=() median_system_us=() peak=() pass_us=() failed=()
    # Read once beforehand, so the first program does not pay for a cold cache.
    cat "$archive" >/dev/null
    for ((run = 0; run < runs; ++run)); do
        for program in "$@"; do
            label=${program#*:}
            run_once "$program" "$archive"
            times[$label]+="$elapsed_us "
            user_times[$label]+="$user_us "
            system_times[$label]+="$system_us "
            ((peak_kib > ${peak[$label]:-0})) && peak[$label]=$peak_kib
            if ((exit_code != 0)); then
                echo "$name: $label failed with exit status $exit_code:" >&2
                head -n 5 "$scratch/stderr" >&2
                failed[$label]=1
                status=1
            fi
            [[ $label == pass* ]] && passes[$label]+="$(awk '{ print $2 }' "$scratch/$label.out") "
        done
        ((run == 0)) && [[ $kind == x ]] && compare_outputs "$name" "$@"
    done
    for label in "${!times[@]}"; do
        median_us[$label]=$(tr ' ' '\n' <<<"${times[$label]}" | grep . | median)
        median_user_us[$label]=$(tr ' ' '\n' <<<"${user_times[$label]}" | grep . | median)
        median_system_us[$label]=$(tr ' ' '\n' <<<"${system_times[$label]}" | grep . | median)
    done
    for label in "${!passes[@]}"; do
        pass_us[$label]=$(tr ' ' '\n' <<<"${passes[$label]}" | grep . | awk '{ printf "%d\n", $1 * 1e6 + 0.5 }' | median)
    done
    rm -rf "$data"/out-*
}

table_line() {
    local line
    line=$(printf '%-17s %-17s %8s %7s %7s %8s %5s %5s %5s %6s  %s' "$@")
    echo "${line%"${line##*[! ]}"}"
}

seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r <= t) }'; }

# print_row NAME KIND TARGET REFERENCE OURS...: one line per program, ours first, with its
# elapsed, user and system seconds and peak memory. Our lines show the three ratios to the
# row's reference (7z, or the fastest peer) and the verdict against TARGET ("-": none); a peer's
# line shows sequestor's ratios to it. On a listing row with a target, sequestor must also use
# less memory than every peer but unzip.
print_row() {
    local name=$1 kind=$2 target=$3 reference=$4
    shift 4
    local fastest="" label first=$name
    for label in "${peers[@]}"; do
        [[ -n ${median_us[$label]:-} && -z ${failed[$label]:-} ]] || continue
        if [[ -z $fastest ]] || ((median_us[$label] < median_us[$fastest])); then
            fastest=$label
        fi
    done
    [[ $reference == fastest ]] && reference=$fastest
    [[ -n $reference && -n ${median_us[$reference]:-} && -z ${failed[$reference]:-} ]] || reference=""
    for label in "$@" "${peers[@]}"; do
        [[ -n ${median_us[$label]:-} ]] || continue
        local against="" shown_target="" result="" r="" r_user="" r_system=""
        if [[ -n ${failed[$label]:-} ]]; then
            result=FAILED
        elif [[ " $* " == *" $label "* ]]; then
            against=$reference
        elif [[ -n ${median_us[sequestor]:-} ]]; then
            [[ $label == "$reference" ]] && result=reference
            [[ $label == "$fastest" ]] && result="${result:+$result, }fastest"
        fi
        if [[ -n $against ]]; then
            r=$(ratio "${median_us[$label]}" "${median_us[$against]}")
            r_user=$(ratio "${median_user_us[$label]}" "${median_user_us[$against]}")
            r_system=$(ratio "${median_system_us[$label]}" "${median_system_us[$against]}")
            if [[ $target != - && $label != sequestor-1* ]]; then
                shown_target="<=$target"
                local misses=() peer
                within "$r" "$target" || misses+=(time)
                if [[ $kind == l && $label == sequestor ]]; then
                    for peer in "${peers[@]}"; do
                        [[ $peer != unzip && -n ${peak[$peer]:-} ]] || continue
                        ((peak[sequestor] < peak[$peer])) || misses+=("memory>=$peer")
                    done
                fi
                result=met
                ((${#misses[@]} == 0)) || result="MISSED: ${misses[*]}"
            fi
            result="${result:+$result }(vs $against)"
            [[ $label == sequestor-report ]] && result+="; $(report_cost)"
        elif [[ -z ${failed[$label]:-} && -n ${median_us[sequestor]:-} ]]; then
            r=$(ratio "${median_us[sequestor]}" "${median_us[$label]}")
            r_user=$(ratio "${median_user_us[sequestor]}" "${median_user_us[$label]}")
            r_system=$(ratio "${median_system_us[sequestor]}" "${median_system_us[$label]}")
        fi
        table_line "$first" "$label" "$(seconds "${median_us[$label]}")" \
            "$(seconds "${median_user_us[$label]}")" "$(seconds "${median_system_us[$label]}")" \
            "$(awk -v k="${peak[$label]}" 'BEGIN { printf "%.1f", k / 1024 }')" \
            "${r:--}" "${r_user:--}" "${r_system:--}" "$shown_target" "$result"
        first=""
    done
}

# What --report costs over the plain extraction: the SHA-256 and CRC-32 of every file written,
# measured as it is written, and of the archive file on a thread of its own.
report_cost() {
    [[ -n ${median_us[sequestor]:-} && -z ${failed[sequestor]:-} ]] || return 0
    local cost
    cost=$(awk -v r="${median_us[sequestor-report]}" -v s="${median_us[sequestor]}" \
        'BEGIN { printf "%+.1f", 100 * (r - s) / s }')
    echo "report costs ${cost}% (target <=10%: $(within "$cost" 10 && echo met || echo MISSED))"
}

# The selection test on the one-folder row: the pass's own time with every item and with
# every file item selected, against one folder item selected.
print_selection_cost() {
    echo "the extraction pass's own seconds on one-folder-200k by selection (target <=1.10 of one folder item):"
    printf '%-22s %9s %6s  %s\n' selection pass_s ratio result
    printf '%-22s %9s\n' "one folder item" "$(seconds "${pass_us[pass-folder]}")"
    local label text r
    for label in pass-nodes pass; do
        text="every item"
        [[ $label == pass ]] && text="every file item"
        r=$(ratio "${pass_us[$label]}" "${pass_us[pass-folder]}")
        printf '%-22s %9s %6s  %s\n' "$text" "$(seconds "${pass_us[$label]}")" "$r" \
            "$(within "$r" 1.10 && echo met || echo MISSED)"
    done
}

# The reference is the peer our lines are measured against: 7z on the encrypted rows, whose
# archives it wrote, and the fastest peer elsewhere.
#   kind name archive target reference traditional
rows=(
    "x aes256-stored aes256-stored.zip 0.6 7z no"
    "x aes256-deflate aes256-deflate.zip 0.6 7z no"
    "x zipcrypto-stored zipcrypto-stored.zip 0.8 7z yes"
    "x zipcrypto-deflate zipcrypto-deflate.zip 0.6 7z yes"
    "x aes256-small aes256-small.zip 0.35 7z no"
    "x one-folder-200k one-folder-200k.zip 0.6 fastest yes"
    "l listing-1M listing-many-folders-1000000.zip 0.3 fastest -"
    "l scrambled-200k listing-one-folder-200000.zip - fastest -"
    "l one-folder-200k one-folder-200k.zip - fastest -"
)
wanted() { [[ -z $rows_wanted || " $rows_wanted " == *" $1 "* ]]; }

for row in "${rows[@]}"; do
    read -r kind name archive target reference traditional <<<"$row"
    wanted "$name" || continue
    case $archive in
    aes256-stored.zip) make_archive aes256-stored Copy AES256 random.bin ;;
    aes256-deflate.zip) make_archive aes256-deflate Deflate AES256 text.txt ;;
    zipcrypto-stored.zip) make_archive zipcrypto-stored Copy ZipCrypto random.bin ;;
    zipcrypto-deflate.zip) make_archive zipcrypto-deflate Deflate ZipCrypto text.txt ;;
    aes256-small.zip) make_archive aes256-small Deflate AES256 small ;;
    one-folder-200k.zip) make_one_folder_archive ;;
    listing-*) make_listing_archive "$archive" ;;
    esac
done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
has_peer 7z && echo "7z: $(7z 2>/dev/null | grep -m1 -o '7-Zip[^:]*')"
has_peer bsdtar && echo "bsdtar: $(bsdtar --version)"
has_peer unzip && echo "unzip: $(unzip -v | head -n 1)"
echo "runs: $runs per program and row, in turn; median elapsed, user and system seconds; peak resident MiB"
echo "commands (KEY is the content of the key file):"
for program in x:sequestor x:sequestor-1cpu x:sequestor-1thread x:sequestor-report x:7z x:bsdtar \
    x:unzip x:pass x:pass-folder x:pass-nodes x:extract-all l:sequestor l:7z l:bsdtar l:unzip \
    l:list-tree; do
    label=${program#*:}
    case $label in
    7z | bsdtar | unzip) has_peer "$label" || continue ;;
    pass* | extract-all | list-tree) $window_pass || continue ;;
    sequestor-1*) $one_core || continue ;;
    esac
    line=${command_of[$program]//\{bin\}/"$bin"}
    line=${line//\{keyfile\}/"$key"}
    line=${line//\{key\}/KEY}
    line=${line//\{archive\}/ARCHIVE}
    echo "  ${line//\{dir\}/DIR}"
done
echo "ratios (elapsed, user, system): ours/the row's reference on our lines, sequestor/this peer on a peer's"

section="" selection_cost=""
for row in "${rows[@]}"; do
    read -r kind name archive target reference traditional <<<"$row"
    wanted "$name" || continue
    if [[ $kind != "$section" ]]; then
        section=$kind
        echo
        [[ $kind == x ]] && echo "extraction" || echo "listing (on listing-1M also less peak memory than every peer but unzip)"
        table_line row program elapsed user system peak_MiB ratio user sys target result
    fi
    programs=() own=(sequestor)
    $one_core && [[ $kind == x ]] && own+=(sequestor-1cpu sequestor-1thread)
    [[ $kind == x ]] && own+=(sequestor-report)
    for peer in "${peers[@]}"; do
        [[ $kind == x && $peer == unzip && $traditional != yes ]] || programs+=("$kind:$peer")
    done
    if $window_pass && [[ $kind == x ]]; then
        own+=(pass extract-all)
        [[ $name == one-folder-200k ]] && own+=(pass-folder pass-nodes)
    elif $window_pass; then
        own+=(list-tree)
    fi
    time_row "$kind" "$name" "$data/$archive" "${own[@]/#/$kind:}" "${programs[@]}"
    print_row "$name" "$kind" "$target" "$reference" "${own[@]}"
    if $window_pass && [[ $kind == x && $name == one-folder-200k && -z ${failed[*]} ]]; then
        selection_cost=$(print_selection_cost)
    fi
done
[[ -n $selection_cost ]] && printf '\n%s\n' "$selection_cost"
exit $status
