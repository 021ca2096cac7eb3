#!/usr/bin/env bash
# Makes a handful of small archives with each independent writer that is installed (Info-ZIP zip,
# 7z, bsdtar, Python's zipfile), encrypted with the fuzz target's printable key and not, into the
# directory given. They join the fuzz seeds, so the fuzzer starts from shapes our own fixture
# writer does not make. A writer that is missing is skipped.
set -euo pipefail
out=$(realpath -m "$1")
# The fuzz target's printable key (ascii_password in the fixtures); the tools cannot take the
# binary one.
key='Quarantine-Key-7'
mkdir -p "$out"
source_dir=$(mktemp -d)
trap 'rm -rf "$source_dir"' EXIT
cd "$source_dir"

# Text that deflates well, noise that spans more than one of the reader's 16 KiB blocks, an
# empty file and a folder.
mkdir -p docs/empty-folder
awk 'BEGIN { for (i = 0; i < 150; i++) printf "Quarantined sample %d, restored for analysis.\n", i }' \
    >docs/readme.txt
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 20000; i++) printf "%c", int(rand() * 256) }' \
    >noise.bin
: >empty

have() { command -v "$1" >/dev/null 2>&1; }
quiet() { "$@" >/dev/null 2>&1; }

if have zip; then
    quiet zip -q -r -0 "$out/infozip_stored.zip" .
    quiet zip -q -r -9 "$out/infozip_deflated.zip" .
    quiet zip -q -r -0 -P "$key" "$out/infozip_traditional_stored.zip" .
    quiet zip -q -r -6 -P "$key" "$out/infozip_traditional_deflated.zip" .
    # Streamed input: a data descriptor and ZIP64 fields.
    docs_text=$(cat docs/readme.txt)
    printf '%s' "$docs_text" | quiet zip -q "$out/infozip_streamed.zip" -
    printf '%s' "$docs_text" | quiet zip -q -P "$key" "$out/infozip_streamed_traditional.zip" -
fi

if have 7z; then
    seven() { quiet 7z a -tzip "$@" . ; }
    seven -mm=Deflate "$out/7z_deflate.zip"
    seven -mm=BZip2 "$out/7z_bzip2.zip"
    seven -mm=LZMA "$out/7z_lzma.zip"
    seven "-p$key" -mem=ZipCrypto -mm=Deflate "$out/7z_zipcrypto_deflate.zip"
    seven "-p$key" -mem=ZipCrypto -mm=BZip2 "$out/7z_zipcrypto_bzip2.zip"
    seven "-p$key" -mem=AES128 -mm=Copy "$out/7z_aes128_copy.zip"
    seven "-p$key" -mem=AES192 -mm=Deflate "$out/7z_aes192_deflate.zip"
    seven "-p$key" -mem=AES256 -mm=Deflate "$out/7z_aes256_deflate.zip"
    seven "-p$key" -mem=AES256 -mm=BZip2 "$out/7z_aes256_bzip2.zip"
fi

if have bsdtar; then
    tar_zip() { quiet bsdtar --format zip "$@" .; }
    tar_zip -cf "$out/bsdtar_deflate.zip"
    tar_zip --options zip:compression=store -cf "$out/bsdtar_store.zip"
    tar_zip --options zip:encryption=traditional --passphrase "$key" -cf \
        "$out/bsdtar_traditional.zip"
    tar_zip --options zip:encryption=aes128 --passphrase "$key" -cf "$out/bsdtar_aes128.zip"
    tar_zip --options zip:compression=store,zip:encryption=aes256 --passphrase "$key" -cf \
        "$out/bsdtar_aes256_store.zip"
fi

if have python3; then
    python3 - "$out" <<'PYTHON'
import os, sys, zipfile
out = sys.argv[1]
files = sorted(os.path.join(root, name) for root, _, names in os.walk('.') for name in names)
shapes = [('stored', zipfile.ZIP_STORED, False), ('deflated', zipfile.ZIP_DEFLATED, False),
          ('bzip2', zipfile.ZIP_BZIP2, False), ('lzma', zipfile.ZIP_LZMA, False),
          ('deflated_zip64', zipfile.ZIP_DEFLATED, True)]
for label, method, zip64 in shapes:
    with zipfile.ZipFile(os.path.join(out, 'python_%s.zip' % label), 'w', method) as z:
        z.comment = b'made by zipfile'
        for path in files:
            info = zipfile.ZipInfo.from_file(path, os.path.relpath(path))
            info.compress_type = method
            info.comment = b'entry comment'
            with open(path, 'rb') as source, z.open(info, 'w', force_zip64=zip64) as sink:
                sink.write(source.read())
PYTHON
fi
