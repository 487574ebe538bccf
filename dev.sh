#!/usr/bin/env bash
# Orvane Search developer entry point.
#   ./dev.sh sample   install what the build needs, build, index the built-in sample and search it
#   ./dev.sh test     install what is missing, build with sanitizers, run every test
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=$(nproc)

# What the build and the sample need; the tests add their tool chain.
build_packages=(build-essential cmake ninja-build pkg-config
                qt6-base-dev libgl1-mesa-dev libgmime-3.0-dev libpoppler-cpp-dev libzip-dev
                libmagic-dev libexpat1-dev libwpd-dev libwps-dev librevenge-dev zlib1g-dev libbz2-dev liblzma-dev
                libbrotli-dev libzstd-dev libcpp-httplib-dev shared-mime-info)
# chromium: the search page's test in a real browser.
test_packages=(git libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth clang libclang-rt-14-dev
               chromium)

install_packages() {  # install_packages PACKAGE...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

build() {  # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
    sample)
        install_packages "${build_packages[@]}"
        build build/release -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
        exec "$root/sample/run.sh" "$root/build/release/app"
        ;;
    test)
        install_packages "${build_packages[@]}" "${test_packages[@]}"
        build build/asan -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF
        export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export QT_QPA_PLATFORM=offscreen
        # Each test makes a data home of its own; what a test process writes
        # before that (its log) stays in the build tree, not in the user's home.
        export ORVANE_HOME="$root/build/asan/test-home"
        cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 300
        ;;
    *)
        sed -n '2,4p' "$0"
        exit 2
        ;;
esac
