#!/usr/bin/env bash
# Screenshots of the search page for the README, taken by the browser test:
# headless Chromium showing the page of ksd_web over an index of the
# built-in sample (results, then a quick view).
#   docs/screenshots-web.sh [BUILD_DIR]   (default: build/asan, the tests' build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/asan}
cmake --build "$build" --target web_browser_test
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A fixed locale and home, so the pictures do not depend on the machine.
export ORVANE_APPDIR=$build/app ORVANE_HOME=$home LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export ORVANE_SCREENSHOTS=$root/docs/screenshots
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$build/tests/web_browser_test"
ls -l "$root"/docs/screenshots/web-*.png
