# Installs the Debian packages that are missing; sourced by run.sh and test.sh.
# Works as root and, through sudo, as a normal user; installs nothing when all are present.

BUILD_PACKAGES="cmake g++ make pkg-config zlib1g-dev libbz2-dev libssl-dev libwxgtk3.2-dev
libgtk-3-dev libcli11-dev libgtest-dev libbenchmark-dev librsvg2-bin"
RUN_PACKAGES="xvfb xauth"
TEST_PACKAGES="p7zip-full libarchive-tools zip unzip python3 imagemagick x11-apps
binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev
dpkg-dev file lintian appstream desktop-file-utils openbox clang-format python3-jsonschema"
# The Windows programs: Debian's MinGW-w64 cross toolchain and zlib, what unpacks and builds the
# other libraries from Debian's source packages (scripts/windows-deps.sh), NSIS for the installer,
# and Wine to run them (with 7-Zip, which makes the window test's archive).
WINDOWS_BUILD_PACKAGES="cmake make pkg-config g++-mingw-w64-x86-64-posix
binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev googletest dpkg-dev perl
librsvg2-bin imagemagick nsis"
WINDOWS_TEST_PACKAGES="wine64 wine xvfb xauth x11-utils imagemagick p7zip-full unzip"

install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
