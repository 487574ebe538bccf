#!/usr/bin/env bash
# Takes the screenshots of the indexer's windows in docs/screenshots/ under
# Xvfb: a fresh data home over generated documents, real runs, real dialogs.
#   docs/screenshots.sh [BUILD_DIR]      (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/screenshots}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target tamber_screenshots ksd_tamber ksd_tconv ksd_file ksd_mapi ksd_mapi_window ksd_nsc ksd_nsc_page ksd_run_msgbox
mkdir -p "$root/docs/screenshots"
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/tamber_screenshots" "$root/docs/screenshots"
ls -l "$root/docs/screenshots"
