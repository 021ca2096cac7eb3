#!/usr/bin/env bash
# Builds the libraries of the Windows programs that Debian ships no MinGW build of (wxWidgets for
# MSW, OpenSSL's libcrypto, bzip2, libpng, GoogleTest for the tests), static, from Debian's own
# source packages, into a prefix outside the clone:
#   ${SEQUESTOR_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-sequestor/windows-deps}
# A library is built again only when its Debian version or its build options change: each leaves
# a stamp holding both. The cross compiler and zlib are Debian's MinGW-w64 packages. The licence
# texts of all that the programs link go to share/licences, for the Windows packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
# shellcheck disable=SC2086
install_missing $WINDOWS_BUILD_PACKAGES

prefix=${SEQUESTOR_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-sequestor/windows-deps}
work="$prefix.work"
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$prefix/stamps" "$work"
export PATH="$prefix/bin:$PATH"

# Sources come through apt with a configuration of our own: deb-src entries for the archives and
# suites that the machine's deb entries name, and index files kept in the work directory, so the
# machine's apt configuration stays as it is.
apt_dir="$work/apt"
apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)")

# One deb-src stanza per deb entry of the machine, in the deb822 format; disabled files are left
# out as apt leaves them out.
write_source_entries() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+\([^[:space:]]\+\)[[:space:]]\+\(.*\)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             {
                 deb = 0; out = ""
                 n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     line = lines[i]
                     if (line ~ /^#/) continue
                     if (line ~ /^Types:/) {
                         if (line ~ /[: ]deb( |$)/) deb = 1
                         line = "Types: deb-src"
                     }
                     if (line ~ /^Enabled:[[:space:]]*no/) deb = 0
                     out = out line "\n"
                 }
                 if (deb) print out
             }' "$file"
    done
}

fetch_source_indexes() {
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    write_source_entries >"$apt_dir/sources.list.d/deb-src.sources"
    apt-get "${apt_options[@]}" -qq update
}

# Downloads the newest version of a source package that the archive can deliver whole (a mirror
# may list a security update before it holds its files) and prints that version. Downloads are
# kept, so a later run finds them in place and fetches nothing.
fetch_source() {
    local package=$1 version
    mkdir -p "$work/downloads/$package"
    for version in $(apt-cache "${apt_options[@]}" showsrc --only-source "$package" |
        sed -n 's/^Version: //p' | sort -u | sort -r -V); do
        if (cd "$work/downloads/$package" &&
            apt-get "${apt_options[@]}" -qq source --download-only "$package=$version" \
                >/dev/null 2>&1); then
            echo "$version"
            return
        fi
    done
}

# Unpacks a downloaded source package (Debian's patches applied) into a fresh directory and
# prints its path.
unpack_source() {
    local package=$1 version=$2 dir="$work/src/$1"
    rm -rf "$dir"
    mkdir -p "$dir"
    dpkg-source -x "$work/downloads/$package/${package}_${version#*:}.dsc" "$dir/tree" \
        >/dev/null 2>&1
    echo "$dir/tree"
}

# Builds one library unless its stamp already holds this version and these options. The build
# function runs in the unpacked Debian source package, when one is named, and gets the options.
# Its wall time is printed with the load, since the machine may be busy with other work.
build_library() {
    local name=$1 version=$2 options=$3 builder=$4 package=${5:-}
    local stamp_file="$prefix/stamps/$name" wanted
    if [ -z "$version" ]; then
        echo "windows-deps: no version found for $name" >&2
        exit 1
    fi
    wanted=$(printf 'version=%s\noptions=%s' "$version" "$options")
    if [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$wanted" ]; then
        echo "windows-deps: $name $version is built"
        return
    fi
    echo "windows-deps: building $name $version (load $(cut -d' ' -f1-3 /proc/loadavg))"
    rm -f "$stamp_file"
    local source_dir=$work start=$SECONDS
    [ -z "$package" ] || source_dir=$(unpack_source "$package" "$version")
    (cd "$source_dir" && "$builder" "$options")
    [ -z "$package" ] || rm -rf "$work/src/$package"
    echo "$wanted" >"$stamp_file"
    echo "windows-deps: built $name in $((SECONDS - start)) s (load $(cut -d' ' -f1-3 /proc/loadavg))"
}

cross_cflags="-O2 -g0"
# The compilers, through ccache where it is installed, so a build that is stopped and started
# again compiles only what it had not reached.
launcher=$(command -v ccache || true)
cross_cc="${launcher:+$launcher }$host-gcc"

# Runs a step of a build with its output in a log file, shown only when the step fails.
logged() {
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-deps: failed: $* (log: $PWD/$log)" >&2
        return 1
    fi
}

# bzip2's library is seven C files; its makefile would also build and run the tools.
build_bzip2() {
    local objects=() source
    for source in blocksort huffman crctable randtable compress decompress bzlib; do
        logged build.log nice $cross_cc $1 -c "$source.c" -o "$source.o"
        objects+=("$source.o")
    done
    "$host-ar" rcs libbz2.a "${objects[@]}"
    install -D -m 644 bzlib.h "$prefix/include/bzlib.h"
    install -D -m 644 libbz2.a "$prefix/lib/libbz2.a"
}

# libcrypto alone: libssl, the command-line tool, tests and manuals are not built.
build_openssl() {
    # shellcheck disable=SC2086
    logged build.log nice ./Configure $1 CC="$cross_cc" AR="$host-ar" RANLIB="$host-ranlib" \
        RC="$host-windres" --prefix="$prefix" --libdir=lib
    logged build.log nice make -j"$jobs" build_generated
    logged build.log nice make -j"$jobs" libcrypto.a
    mkdir -p "$prefix/include/openssl"
    install -m 644 include/openssl/*.h "$prefix/include/openssl/"
    install -m 644 libcrypto.a "$prefix/lib/libcrypto.a"
}

build_libpng() {
    # shellcheck disable=SC2086
    logged build.log nice ./configure --host="$host" --prefix="$prefix" $1 CC="$cross_cc" \
        CFLAGS="$cross_cflags"
    logged build.log nice make -j"$jobs" install
}

build_wxwidgets() {
    mkdir -p build-msw
    cd build-msw
    # shellcheck disable=SC2086
    # Without ccache, which cannot keep precompiled headers.
    logged build.log nice ../configure --host="$host" --build="$(gcc -dumpmachine)" \
        --prefix="$prefix" $1 CFLAGS="$cross_cflags" \
        CXXFLAGS="$cross_cflags" \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
        PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
    logged build.log nice make -j"$jobs"
    logged build.log nice make install
}

# GoogleTest ships as sources in Debian's googletest package; built with our toolchain file.
build_googletest() {
    # shellcheck disable=SC2086
    logged "$work/googletest.log" nice cmake -S /usr/src/googletest -B "$work/googletest" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" $1
    logged "$work/googletest.log" nice cmake --build "$work/googletest" -j"$jobs"
    logged "$work/googletest.log" cmake --install "$work/googletest"
    rm -rf "$work/googletest"
}

# The licence texts that travel with the Windows programs, in share/licences: read from the
# downloaded upstream tarball (Debian's patches leave them as they are), again only when the
# version changes. Each further argument is PATH_IN_TARBALL=NAME.
install_licences() {
    local package=$1 version=$2 upstream tarball="" candidate pair
    shift 2
    local stamp_file="$prefix/stamps/licences-$package"
    if [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$version" ]; then
        return
    fi
    upstream=${version#*:}
    upstream=${upstream%-*}
    for candidate in "$work/downloads/$package/${package}_$upstream.orig.tar."{gz,xz,bz2}; do
        [ -f "$candidate" ] && tarball=$candidate
    done
    mkdir -p "$prefix/share/licences"
    for pair in "$@"; do
        tar -xOf "$tarball" --wildcards --no-wildcards-match-slash "*/${pair%%=*}" \
            >"$prefix/share/licences/${pair#*=}"
        [ -s "$prefix/share/licences/${pair#*=}" ] || {
            echo "windows-deps: no ${pair%%=*} in $tarball" >&2
            exit 1
        }
    done
    echo "$version" >"$stamp_file"
}

fetch_source_indexes

bzip2_version=$(fetch_source bzip2)
build_library bzip2 "$bzip2_version" "$cross_cflags -D_FILE_OFFSET_BITS=64" build_bzip2 bzip2
install_licences bzip2 "$bzip2_version" LICENSE=bzip2.txt
# libcrypto with the algorithms that the reader and its tests use (AES, SHA-1, HMAC, PBKDF2) and
# what the default provider needs around them; the rest is left out to keep the build short.
openssl_version=$(fetch_source openssl)
build_library openssl "$openssl_version" "mingw64 no-shared no-module no-dso no-engine
no-tests no-legacy no-async no-comp no-sock no-ui-console no-autoload-config
no-aria no-bf no-blake2 no-camellia no-cast no-chacha no-poly1305 no-des no-dh no-dsa no-ec
no-gost no-idea no-md4 no-mdc2 no-ocb no-rc2 no-rc4 no-rc5 no-rmd160 no-scrypt no-seed
no-siphash no-siv no-sm2 no-sm3 no-sm4 no-srp no-whirlpool no-cms no-ct no-ocsp no-ts no-cmp
no-rfc3779 no-psk no-srtp no-ssl-trace no-dtls no-tls" build_openssl openssl
install_licences openssl "$openssl_version" LICENSE.txt=OpenSSL.txt
libpng_version=$(fetch_source libpng1.6)
build_library libpng "$libpng_version" \
    "--disable-shared --enable-static --disable-tools" build_libpng libpng1.6
install_licences libpng1.6 "$libpng_version" LICENSE=libpng.txt
# The MSW port, static, with the base and core libraries that the programs link (and adv, which
# configure makes of what is left); every optional library and the larger unused controls off.
# Precompiled headers: most of each file's compile time goes to wx's own headers.
wxwidgets_version=$(fetch_source wxwidgets3.2)
build_library wxwidgets "$wxwidgets_version" "--with-msw --disable-shared
--enable-unicode --with-cxx=17 --with-libpng=sys --with-zlib=sys --without-libjpeg
--without-libtiff --without-liblzma --without-expat --without-regex --without-opengl
--without-libmspack --without-libcurl --without-nanosvg --disable-html --disable-xrc
--disable-aui --disable-richtext --disable-stc --disable-webview --disable-propgrid
--disable-ribbon --disable-mediactrl --disable-sound --disable-sockets --disable-protocols
--disable-url --disable-fs_inet --disable-debugreport --disable-webrequest --disable-svg
--disable-postscript --disable-printarch --disable-help --disable-dbghelp --disable-grid
--disable-dataviewctrl --disable-treelist --disable-calendar --disable-datepick
--disable-timepick --disable-mdi --disable-mdidoc --disable-docview --disable-wizarddlg
--disable-tipdlg --disable-splash --disable-joystick --disable-taskbaricon --disable-notifmsg
--disable-fswatcher --disable-ipc --enable-repro-build --enable-precomp-headers" \
    build_wxwidgets wxwidgets3.2
install_licences wxwidgets3.2 "$wxwidgets_version" docs/licence.txt=wxWidgets.txt \
    docs/lgpl.txt=wxWidgets-LGPL.txt
# zlib and the MinGW-w64 runtime (its thread library among it) come as Debian's own MinGW
# packages, whose copyright files hold the licence texts.
install -D -m 644 /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/share/licences/zlib.txt"
install -D -m 644 /usr/share/doc/mingw-w64-x86-64-dev/copyright \
    "$prefix/share/licences/MinGW-w64.txt"
build_library googletest "$(dpkg-query -W -f='${Version}' googletest)" \
    "-DBUILD_GMOCK=OFF" build_googletest
echo "windows-deps: all in $prefix"
