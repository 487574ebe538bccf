#!/usr/bin/env bash
# This project beside Recoll and Xapian (omindex/quest) on the real corpus of
# shared/bench/make-corpus.sh, in one run, printing ratios.
#
# Usage: bench/real_corpus.sh APP_DIR [all | build | double | query | listing]
#   APP_DIR  an installation directory of a Release build (build/<dir>/app)
#   build    index the corpus with each peer and with the headless indexer
#            ("ksd_tamber -safull"), each under /usr/bin/time -v; the peak
#            memory of our indexer and its workers together is sampled
#   ours     only our index build (as in build)
#   double   the same for our indexer on the corpus twice over (two copies
#            side by side, hard links), the time against the single corpus
#   query    the ten query kinds of peers.sh: ksd_query beside recollq and
#            quest with hyperfine, medians and ratios, and the time of a
#            process that does nothing (/bin/true), the floor here
#   listing  every result (raw bridge lines, 200 at most) and total of the
#            ten queries, to compare two builds (diff the files)
#   all      build, query, listing (default)
# Env: CORPUS (/tmp/corpus), OUT (/tmp/orvane-bench), PEERS (peers.sh; by
#      default shared/bench/peers.sh beside the repository), RCONF, RDB, XDB
#      (as peers.sh), QRUNS (20), WORKERS (the setting "TConvWorkers"; empty:
#      the indexer's default), EXTENSIONS (file types indexed besides the
#      defaults: "RST"), INDEXER (ksd_tamber, or ksd_indexrun for the harness
#      without Qt), BENCH_NICE (0: our indexer's threads and workers run at
#      the peers' priority instead of their own nice 10; empty: as designed).
# The peers come from Debian (peers.sh install) and the corpus from
# make-corpus.sh, which needs the network once.
set -euo pipefail

app=$(cd "${1:?usage: real_corpus.sh APP_DIR [all|build|double|query|listing]}" && pwd)
what=${2:-all}
root=$(cd "$(dirname "$0")/.." && pwd)
export CORPUS=${CORPUS:-/tmp/corpus}
export RCONF=${RCONF:-/tmp/recoll-conf} RDB=${RDB:-/tmp/recoll-idx} XDB=${XDB:-/tmp/xap}
OUT=${OUT:-/tmp/orvane-bench}
PEERS=${PEERS:-$root/../shared/bench/peers.sh}
QRUNS=${QRUNS:-20}
WORKERS=${WORKERS:-}
EXTENSIONS=${EXTENSIONS:-RST}
INDEXER=${INDEXER:-ksd_tamber}
BENCH_NICE=${BENCH_NICE-0}
KEY='SOFTWARE\KestrelSystems\Orvane Search\My Computer\97 - 2.5'
mkdir -p "$OUT"
export OUT_PEERS="$OUT/peers"

[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS: run make-corpus.sh first" >&2; exit 2; }
[ -f "$PEERS" ] || { echo "peers.sh not found at $PEERS (set PEERS)" >&2; exit 2; }
for tool in recollindex omindex quest hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run '$PEERS install'" >&2; exit 2; }
done
peers() { OUT="$OUT_PEERS" bash "$PEERS" "$@"; }

# name | ksd_query arguments (one per line in the field, separated by '^') ;
# the same ten kinds, in the same order, as peers.sh's QUERIES.
QUERIES=(
  "rare|bogomips"
  "common|file"
  "and2|+memory^+allocation"
  "or2|--advanced^mutex OR semaphore^--rank^mutex semaphore"
  "phrase2|\"page table\""
  "prefix|sched*"
  "not|+interrupt^-kernel"
  "title|title:interrupt"
  "and3|+network^+device^+driver"
  "near5|--advanced^buffer WITHIN 5 overflow^--rank^buffer overflow"
)

# "field value" from /usr/bin/time -v output; elapsed m:ss.xx or h:mm:ss in seconds.
tv() { grep -F "$1" "$2" | sed 's/.*: //'; }
secs() { awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }' <<<"$1"; }

# A fresh data home whose file agent indexes DOCUMENTS.
make_home() { # home documents
    rm -rf "$1"; mkdir -p "$1"
    ORVANE_HOME=$1 "$app/ksd_setup" "$2" >/dev/null
    ORVANE_HOME=$1 "$app/ksd_reg" set "$KEY\\Agents\\NSCache" Enable dword 0
    for ext in $EXTENSIONS; do
        ORVANE_HOME=$1 "$app/ksd_reg" set "$KEY\\Agents\\File\\IndexedExtensions" "$ext" dword 1
    done
    if [ -n "$WORKERS" ]; then ORVANE_HOME=$1 "$app/ksd_reg" set "$KEY\\Tamber" TConvWorkers dword "$WORKERS"; fi
}

# Peak memory of a process and its descendants together, in KiB, sampled
# every 100 ms until it ends: the sum of their proportional set sizes (a
# shared library's pages counted once, not once per process) and the sum of
# their resident set sizes; written to FILE as "pss rss". With BENCH_NICE
# set, every thread of the tree is also given that nice value as it appears:
# the indexer runs its threads and workers at nice 10 (the lowest priority,
# as designed), which on a busy machine starves it beside peers at nice 0.
sample_memory() { # pid file; runs in a subshell of its own
    set +e +o pipefail  # processes end while they are looked at
    local pss=0 rss=0 now pids p
    while kill -0 "$1" 2>/dev/null; do
        pids="$1 $(pgrep -d ' ' -P "$1") $(for c in $(pgrep -P "$1"); do pgrep -d ' ' -P "$c"; done)"
        if [ -n "$BENCH_NICE" ]; then
            for p in $pids; do renice -n "$BENCH_NICE" -p $(ls "/proc/$p/task" 2>/dev/null) >/dev/null 2>&1; done
        fi
        now=$(for p in $pids; do cat "/proc/$p/smaps_rollup" 2>/dev/null; done |
              awk '/^Pss:/ {p+=$2} /^Rss:/ {r+=$2} END {print p+0, r+0}')
        [ "${now% *}" -gt "$pss" ] && pss=${now% *}
        [ "${now#* }" -gt "$rss" ] && rss=${now#* }
        sleep 0.1
    done
    echo "$pss $rss" > "$2"
}

# Builds our index of DOCUMENTS in HOME; prints wall, user, sys, cpu (s), the
# largest single process's peak RSS, the whole tree's peak PSS and RSS (MiB),
# index bytes, documents, worker starts.
build_ours() { # name home documents
    local name=$1 home=$2 docs=$3 t="$OUT/build-$1.time" log="$OUT/build-$1.log"
    make_home "$home" "$docs"
    find "$docs" -type f -print0 | xargs -0 cat > /dev/null
    sync
    local cmd=("$app/$INDEXER")
    [ "$INDEXER" = ksd_tamber ] && cmd+=(-safull)
    env -u DISPLAY -u WAYLAND_DISPLAY ORVANE_HOME="$home" /usr/bin/time -v -o "$t" "${cmd[@]}" > "$log" 2>&1 &
    local pid=$!
    sample_memory "$pid" "$OUT/build-$name.memory" &
    local sampler=$!
    wait "$pid"
    wait "$sampler"
    local search objects starts
    search=$(ORVANE_HOME=$home "$app/ksd_reg" show "$KEY\\Idx" | sed -n 's/.*"SearchLocation" = "\(.*\)".*/\1/p')
    objects=$(ORVANE_HOME=$home "$app/ksd_reg" show "$KEY\\Tamber" | sed -n 's/.*"ExistingObjects" = [^0-9]*\([0-9]*\).*/\1/p')
    starts=$(cat "$home"/log/*.LOG 2>/dev/null | grep -c "Starting tconv" || true)
    local w u s r
    w=$(secs "$(tv 'Elapsed (wall clock)' "$t")"); u=$(tv 'User time' "$t"); s=$(tv 'System time' "$t")
    r=$(tv 'Maximum resident set size' "$t")
    printf '%s\t%.2f\t%.2f\t%.2f\t%.2f\t%.1f\t%s\t%s\t%s\t%s\n' "$name" "$w" "$u" "$s" \
        "$(awk "BEGIN{print $u+$s}")" "$(awk "BEGIN{print $r/1024}")" \
        "$(awk '{print $1/1024 "\t" $2/1024}' "$OUT/build-$name.memory")" "$(du -sb "$search" | cut -f1)" \
        "${objects:-?}" "${starts:-?}"
}

build() {
    peers setup >/dev/null
    echo "== index builds (one run each, warm page cache)"
    echo "peers: peer run wall_s user_s sys_s cpu_s maxrss_MiB index_bytes docs"
    peers bench-build 1 | tee "$OUT/build-peers.tsv"
    echo "ours: name wall_s user_s sys_s cpu_s maxrss_MiB tree_pss_MiB tree_rss_MiB index_bytes docs worker_starts"
    build_ours corpus "$OUT/home" "$CORPUS" | tee "$OUT/build-ours.tsv"
    python3 - "$OUT/build-peers.tsv" "$OUT/build-ours.tsv" <<'EOF'
import sys
peers = {}
for line in open(sys.argv[1]):
    f = line.split('\t')
    if len(f) >= 9 and f[0] in ('recoll', 'omega'):
        peers[f[0]] = dict(wall=float(f[2]), cpu=float(f[5]), rss=float(f[6]), size=int(f[7]))
o = open(sys.argv[2]).read().split('\t')
ours = dict(wall=float(o[1]), cpu=float(o[4]), rss=float(o[6]), size=int(o[8]))
print("ratios (ours / peer):  wall  cpu  peak memory  index size")
for p, v in peers.items():
    print("  %-7s %6.3f %6.3f %6.3f %6.3f" % (p, ours['wall'] / v['wall'], ours['cpu'] / v['cpu'],
                                          ours['rss'] / v['rss'], ours['size'] / v['size']))
print("ours: peak memory of the indexer and its workers together (PSS) %.1f MiB" % ours['rss'])
print("targets: wall <= 0.2 x recoll, cpu <= 0.1 x recoll, peak memory <= 150 MB, index <= 0.2 x omega")
EOF
}

double() {
    local twice="$OUT/corpus-twice"
    rm -rf "$twice"; mkdir -p "$twice"
    cp -al "$CORPUS" "$twice/1"; cp -al "$CORPUS" "$twice/2"
    echo "== growth: name wall_s user_s sys_s cpu_s maxrss_MiB tree_pss_MiB tree_rss_MiB index_bytes docs worker_starts"
    build_ours once "$OUT/home-once" "$CORPUS" | tee "$OUT/build-once.tsv"
    build_ours twice "$OUT/home-twice" "$twice" | tee "$OUT/build-twice.tsv"
    paste "$OUT/build-once.tsv" "$OUT/build-twice.tsv" |
        awk -F'\t' '{printf "twice the corpus: %.2f x the wall time, %.2f x the CPU (target <= 2.1)\n", $13/$2, $16/$5}'
    rm -rf "$twice" "$OUT/home-once" "$OUT/home-twice"
}

# ksd_query's arguments of a QUERIES entry, one per line.
query_args() { tr '^' '\n' <<<"${1#*|}"; }

hf_median() { # name command... -> median ms
    local name=$1; shift
    hyperfine -N -i --warmup 3 --runs "$QRUNS" --export-json "$OUT/q-$name.json" "$@" > "$OUT/q-$name.txt" 2>&1
    python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1e3))' \
        "$OUT/q-$name.json"
}

query() {
    [ -d "$OUT/home" ] || { echo "no index of ours: run '$0 $app build' first" >&2; exit 2; }
    [ -d "$RDB" ] && [ -d "$XDB" ] || { echo "no peer indexes: run '$0 $app build' first" >&2; exit 2; }
    peers setup >/dev/null
    local -a peer_q
    mapfile -t peer_q < <(sed -n '/^QUERIES=(/,/^)/p' "$PEERS" | sed -n 's/^ *"\(.*\)"$/\1/p')
    echo "== query medians (ms, hyperfine -N, $QRUNS runs, whole process)"
    printf 'query\tksd_query\trecollq\tquest\tours/recollq\tours/quest\n' | tee "$OUT/query.tsv"
    local i name rq xq ours recoll quest
    for i in "${!QUERIES[@]}"; do
        name=${QUERIES[$i]%%|*}
        IFS='|' read -r _ rq xq <<<"${peer_q[$i]}"
        local -a args
        mapfile -t args < <(query_args "${QUERIES[$i]}")
        local quoted=""
        for a in "${args[@]}"; do quoted+=" '$a'"; done
        ours=$(ORVANE_HOME=$OUT/home hf_median "ours-$name" "$app/ksd_query --count 10$quoted")
        recoll=$(hf_median "recoll-$name" "recollq -c $RCONF -n 10 '$rq'")
        quest=$(hf_median "omega-$name" "quest -d $XDB -m 10 -f default,wildcard -p title:S '$xq'")
        printf '%s\t%s\t%s\t%s\t%.2f\t%.2f\n' "$name" "$ours" "$recoll" "$quest" \
            "$(awk "BEGIN{print $ours/$recoll}")" "$(awk "BEGIN{print $ours/$quest}")" | tee -a "$OUT/query.tsv"
    done
    echo "target: ours/quest <= 0.5 for every kind"
    # What no search program can go below here: starting and ending a process.
    echo "floor: /bin/true (a process that only starts and ends) $(hf_median floor-true /bin/true) ms"
}

listing() {
    [ -d "$OUT/home" ] || { echo "no index of ours: run '$0 $app build' first" >&2; exit 2; }
    local file="$OUT/listing.txt" q
    : > "$file"
    for q in "${QUERIES[@]}"; do
        local -a args
        mapfile -t args < <(query_args "$q")
        { echo "== ${q%%|*}"; ORVANE_HOME="$OUT/home" "$app/ksd_query" --raw --count 200 "${args[@]}" || true; } >> "$file"
    done
    echo "listing of the ten queries: $file ($(grep -c '^objectid=' "$file") results; totals:"
    grep -A1 '^== ' "$file" | grep -v '^--' | paste - - | awk '{print "  " $2 " " $3 " " $4 " " $5}'
    echo ")"
}

case $what in
    build) build ;;
    ours) echo "name wall_s user_s sys_s cpu_s maxrss_MiB tree_pss_MiB tree_rss_MiB index_bytes docs worker_starts"
          build_ours corpus "$OUT/home" "$CORPUS" ;;
    double) double ;;
    query) query ;;
    listing) listing ;;
    all) build; query; listing ;;
    *) sed -n '2,25p' "$0"; exit 2 ;;
esac
