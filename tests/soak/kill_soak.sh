#!/usr/bin/env bash
# Kill soak: indexing runs of a real data home ended by SIGKILL, over and
# over. Each round kills one of:
#   - the indexer (ksd_tamber -safull) at a random moment of its run;
#   - the conversion worker (ksd_tconv) at a random moment: the run must go on
#     and succeed, only the object being converted lost;
#   - the indexer at a crash point: right after a new index's parameter file
#     is in place ("dataset-created"), halfway through deleting an index
#     ("dataset-destroying"), right after the swap ("index-swapped").
# After every kill the searchable index of the last successful run must
# answer, and the next run must succeed and index every document once.
#
#   tests/soak/kill_soak.sh [kills] [installation directory]
#       (defaults: 500, build/release/app; build it with ./dev.sh sample)
#
# Prints one line per 50 rounds and the figures at the end; exits 1 at the
# first broken promise, keeping the data home for a look.
set -euo pipefail
kills=${1:-500}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=$(cd "${2:-$root/build/release/app}" && pwd)

ORVANE_HOME=$(mktemp -d "${TMPDIR:-/tmp}/orvane-soak-XXXXXX")
export ORVANE_HOME
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
corpus=$ORVANE_HOME/corpus
documents=300

# A corpus whose run takes long enough to be hit anywhere: the sample's
# documents and generated text files that all hold the word "soakmark".
mkdir -p "$corpus"
cp -r "$root/sample/documents/." "$corpus/"
words=(harbour lantern granite meadow copper thistle orchard beacon ledger quarry willow saffron)
for ((i = 0; i < documents; ++i)); do
    {
        echo "soakmark document $i"
        for ((line = 0; line < 40; ++line)); do
            echo "${words[RANDOM % 12]} ${words[RANDOM % 12]}$i ${words[RANDOM % 12]} w$((RANDOM % 5000)) ${words[RANDOM % 12]}"
        done
    } > "$corpus/soak-$i.txt"
done
"$app/ksd_setup" "$corpus" >/dev/null
# The corpus alone: the mail and browser caches of whoever runs the soak would change the counts.
for agent in MAPI NSCache; do
    "$app/ksd_reg" set "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5\\Agents\\$agent" Enable dword 0
done

fail() {
    echo "kill_soak: round $round ($kind): $*" >&2
    echo "kill_soak: data home kept in $ORVANE_HOME" >&2
    exit 1
}

# The total of "soakmark" in the searchable index.
marked() {
    local out
    out=$("$app/ksd_query" soakmark 2>&1) || fail "ksd_query soakmark failed: $out"
    sed -n 's/^Results [0-9]*-[0-9]* of \([0-9]*\)\..*/\1/p' <<<"$out"
}

full_run() {
    local code=0 err
    err=$("$app/ksd_tamber" -safull 2>&1 >/dev/null) || code=$?
    [ "$code" -eq 0 ] || fail "a run after the kill ended with exit code $code: $err"
    local total
    total=$(marked)
    [ "$total" = "$documents" ] || fail "soakmark is in $total documents, not $documents"
}

# The run's worker of this home, when one is up.
worker_pid() {
    local pid
    for pid in $(pgrep -x ksd_tconv || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "ORVANE_HOME=$ORVANE_HOME"; then
            echo "$pid"
            return
        fi
    done
}

start=$(date +%s)
round=0
kind=first
full_run
begin=$(date +%s%N)
full_run
run_ms=$((($(date +%s%N) - begin) / 1000000))
echo "kill_soak: $documents documents; a whole run takes $run_ms ms (with its check)"

points=(dataset-created dataset-destroying dataset-destroying:2 index-swapped)
declare -A count=()
for ((round = 1; round <= kills; ++round)); do
    case $((RANDOM % 8)) in
        0 | 1 | 2 | 3) kind=indexer ;;
        4 | 5) kind=worker ;;
        *) kind=${points[RANDOM % ${#points[@]}]} ;;
    esac
    delay=$((RANDOM * RANDOM % (run_ms + 1)))
    case $kind in
        indexer)
            "$app/ksd_tamber" -safull >/dev/null 2>&1 &
            pid=$!
            sleep "$(printf '0.%03d' $((delay % 1000)))"
            sleep $((delay / 1000))
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            ;;
        worker)
            "$app/ksd_tamber" -safull >/dev/null 2>"$ORVANE_HOME/worker-run.err" &
            pid=$!
            sleep "$(printf '0.%03d' $((delay % 1000)))"
            sleep $((delay / 1000))
            worker=$(worker_pid)
            [ -n "$worker" ] && kill -9 "$worker" 2>/dev/null || true
            code=0
            wait "$pid" || code=$?
            [ "$code" -eq 0 ] || fail "the run whose worker was killed ended with exit code $code: $(cat "$ORVANE_HOME/worker-run.err")"
            ;;
        *)
            code=0
            ORVANE_CRASH_AT=$kind "$app/ksd_tamber" -safull >/dev/null 2>&1 &
            { wait $! || code=$?; } 2>/dev/null
            [ "$code" -eq 137 ] || [ "$code" -eq 0 ] || fail "ended with exit code $code instead of the kill"
            ;;
    esac
    count[$kind]=$((${count[$kind]:-0} + 1))
    # The last searchable index still answers, whole: after a killed worker
    # it is the one that run built, without the object being converted.
    total=$(marked)
    least=$documents
    [ "$kind" = worker ] && least=$((documents - 1))
    [ "${total:-0}" -ge "$least" ] && [ "$total" -le "$documents" ] ||
        fail "after the kill soakmark is in ${total:-no} documents, not $documents"
    full_run
    if ((round % 50 == 0)); then echo "kill_soak: $round rounds, $(($(date +%s) - start)) s"; fi
done

echo "kill_soak: $kills kills in $(($(date +%s) - start)) s, every one followed by a searchable index and a good run:"
for kind in "${!count[@]}"; do echo "  $kind: ${count[$kind]}"; done
rm -rf "$ORVANE_HOME"
