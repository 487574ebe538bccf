#!/usr/bin/env bash
# The main job on the built-in sample: a fresh data home whose file agent
# indexes sample/documents, the index built by the indexer from the command
# line ("ksd_tamber -safull", no display needed), then searched. The data
# home is kept, beside the installation, for the search window.
#   sample/run.sh INSTALLATION_DIRECTORY
set -euo pipefail
app=$(cd "$1" && pwd)
sample=$(cd "$(dirname "$0")" && pwd)
ORVANE_HOME=$(dirname "$app")/sample-home
export ORVANE_HOME
rm -rf "$ORVANE_HOME"
mkdir -p "$ORVANE_HOME"

echo "Orvane Search installation: $app"
"$app/ksd_setup" "$sample/documents"
# The sample is its documents alone, not the browser caches of whoever runs it.
"$app/ksd_reg" set 'SOFTWARE\KestrelSystems\Orvane Search\My Computer\97 - 2.5\Agents\NSCache' Enable dword 0

echo
echo "Indexing $sample/documents ..."
# Without a display the indexer runs on Qt's offscreen platform: it builds
# the index and ends, with exit code 0 once the index is searchable.
env -u DISPLAY -u WAYLAND_DISPLAY "$app/ksd_tamber" -safull
"$app/ksd_reg" show 'SOFTWARE\KestrelSystems\Orvane Search\My Computer\97 - 2.5\Tamber' |
    grep -E '"Existing(Objects|Words)"'

search() {
    echo
    echo "ksd_query $*"
    "$app/ksd_query" "$@" || [ $? -eq 1 ]  # 1: nothing matched
}
search lighthouse keeper
search '"spiral staircase"'
search sourdough starter
search title:expedition
search +bicycle chain

here=$(pwd)
echo
echo "The sample's data home stays in ${ORVANE_HOME#"$here"/}. To search it in the window:"
echo "    ORVANE_HOME=${ORVANE_HOME#"$here"/} ${app#"$here"/}/ksd_gui"
