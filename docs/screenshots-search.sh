#!/usr/bin/env bash
# Screenshots of the search window for the README: each query page with
# results and their passages, the List Properties sheet, a Properties dialog
# and the quick viewer, rendered on Qt's offscreen platform from an index of
# the built-in sample documents.
#   docs/screenshots-search.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cmake -S "$root" -B "$build" -G Ninja -DORVANE_TESTS=ON >/dev/null
cmake --build "$build" --target gui_screenshots
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A fixed locale and home, so the pictures do not depend on the machine.
export ORVANE_HOME=$home/home LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
unset DISPLAY WAYLAND_DISPLAY
"$build/tools/gui_screenshots" "$root/sample/documents" "$root/docs/screenshots"
ls -l "$root"/docs/screenshots/search-*.png "$root"/docs/screenshots/quickview.png
