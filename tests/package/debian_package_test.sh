#!/bin/sh
# Builds the Debian package of the build tree with CPack and checks it as a user would receive it:
# its control fields and file list, the programs run from a root it was unpacked into, lintian's
# verdict on the package, and the desktop entry and metainfo that software centres read.
# Exits 77 (skipped) when a tool that the check needs is missing.
# usage: debian_package_test.sh CPACK BUILD_DIR WORK_DIR VERSION
set -eu
cpack=$1 build=$2 work=$3 version=$4

for tool in "$cpack" dpkg-deb dpkg-shlibdeps file lintian appstreamcli zip sha256sum python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "debian package: skipped, $tool is missing (scripts/deps.sh installs it)"
        exit 77
    fi
done

fail() { echo "debian package: $1" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# CPack installs the build tree first; everything is built by then, so that only copies.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
deb=$(find "$work" -maxdepth 1 -name "orvane-sequestor_${version}_*.deb")
[ -n "$deb" ] && [ -f "$deb" ] || fail "no orvane-sequestor_${version}_*.deb in $work"

# Depends comes from dpkg-shlibdeps: the libraries the programs link, not a list kept by hand.
[ "$(dpkg-deb -f "$deb" Package)" = orvane-sequestor ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libssl libwxgtk3.2 libwxbase3.2 zlib1g libbz2; do
    echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
icons=""
for size in 16 24 32 48 64 128 256; do
    icons="$icons ./usr/share/icons/hicolor/${size}x${size}/apps/orvane-sequestor.png"
done
for path in ./usr/bin/orvane-sequestor ./usr/bin/sequestor \
    ./usr/share/applications/orvane-sequestor.desktop \
    ./usr/share/icons/hicolor/scalable/apps/orvane-sequestor.svg $icons \
    ./usr/share/metainfo/org.orvane.Sequestor.metainfo.xml \
    ./usr/share/man/man1/sequestor.1.gz ./usr/share/man/man1/orvane-sequestor.1.gz \
    ./usr/share/orvane-sequestor/restore-report.schema.json \
    ./usr/share/doc/orvane-sequestor/copyright ./usr/share/doc/orvane-sequestor/changelog.gz; do
    echo "$files" | grep -qxF "$path" || fail "the package lacks $path"
done

root="$work/root"
dpkg -x "$deb" "$root"
shown=$("$root/usr/bin/sequestor" --version) || fail "the installed sequestor --version failed"
[ "$shown" = "sequestor $version" ] || fail "sequestor --version printed '$shown'"

# The installed program at work: a restore with its report, which the installed schema accepts,
# checked by sha256sum against what `hash` prints; one entry through `cat`.
sample="$work/sample"
mkdir -p "$sample/src/docs"
printf 'quarantined\n' >"$sample/src/docs/a.txt"
printf 'package-test-password' >"$sample/key"
(cd "$sample/src" && zip -q -r -P package-test-password ../sample.zip docs) || fail "zip failed"
sequestor() { "$root/usr/bin/sequestor" --password-file "$sample/key" "$@"; }
sequestor extract "$sample/sample.zip" -d "$sample/out" --report "$sample/report.json" ||
    fail "the installed sequestor extract --report failed"
python3 -c 'import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))' \
    "$root/usr/share/orvane-sequestor/restore-report.schema.json" "$sample/report.json" ||
    fail "the report does not match the installed schema"
sequestor hash "$sample/sample.zip" >"$sample/sums" || fail "the installed sequestor hash failed"
(cd "$sample/out" && sha256sum --strict --quiet -c "$sample/sums") ||
    fail "sha256sum -c rejects what hash printed"
[ "$(sequestor cat "$sample/sample.zip" docs/a.txt)" = quarantined ] ||
    fail "the installed sequestor cat did not give the entry's bytes"
# The two records of releases kept by hand must have an entry for this version: the changelog
# (lintian does not compare it with the package's version) and the metainfo, whose newest
# release software centres show.
changelog="$root/usr/share/doc/orvane-sequestor/changelog.gz"
entry=$(gzip -dc "$changelog" | sed -n '1s/^orvane-sequestor (\([^)]*\)).*/\1/p')
[ "$entry" = "$version" ] || fail "the changelog's newest entry is '$entry', not $version"
metainfo="$root/usr/share/metainfo/org.orvane.Sequestor.metainfo.xml"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] || fail "the metainfo's newest release is '$release', not $version"

# Warnings fail the test as errors do; lintian's informational tags do not.
lintian --fail-on error,warning "$deb" || fail "lintian found errors or warnings"
appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$root/usr/share/applications/orvane-sequestor.desktop") ||
        fail "the desktop entry does not validate: $report"
    ! echo "$report" | grep -Eq "error:|warning:" || fail "desktop entry: $report"
fi
echo "debian package: ok"
