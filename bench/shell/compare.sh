#!/usr/bin/env bash
# bench/shell/compare.sh [BUILD_DIR] [RUNS] — start-up of the application against a bare window.
# KESTROVA_BENCH_APP names another build of the application to measure (an older copy, say).
# Runs the application (with the probe first_answer.c preloaded, as measure.sh does) and the bare
# window (bare_window.c) in turn, app, bare, app, bare, ... so that machine noise hits both
# alike, RUNS times each (default 5), and prints each run, the medians of exec → first answer and
# their ratio. Each program has a home folder of its own, kept across its runs (the first run
# starts with cold caches, the later ones warm). Both run on one virtual display of their own;
# each run ends with the program and its WebKit processes gone before the next one starts.
set -euo pipefail
runs=${2:-5}
. "$(dirname "$0")/programs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app-home" "$work/bare-home"

# one_run NAME HOME COMMAND...: prints the milliseconds from exec to the first answer.
one_run() {
  local name=$1 home=$2 mark=$work/first-answer start pid children child alive
  shift 2
  rm -f "$mark"
  start=$(date +%s%N)
  HOME=$home KESTROVA_BENCH_FIRST_ANSWER=$mark "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 750); do [ -s "$mark" ] && break; sleep 0.02; done
  children=$(pgrep -P "$pid" || true)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 250); do
    alive=0
    for child in $children; do kill -0 "$child" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.02
  done
  [ -s "$mark" ] || { echo "$name: no answer within 15 s" >&2; exit 1; }
  echo $((($(cat "$mark") - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

app_ms=() bare_ms=()
for run in $(seq "$runs"); do
  a=$(one_run application "$work/app-home" env LD_PRELOAD="$probe" "$exe")
  b=$(one_run "bare window" "$work/bare-home" "$bare")
  app_ms+=("$a") bare_ms+=("$b")
  printf 'run %d: application %d ms, bare window %d ms\n' "$run" "$a" "$b"
done
app=$(median "${app_ms[@]}")
base=$(median "${bare_ms[@]}")
printf 'median of %d runs, exec → first answer: application %d ms, bare window %d ms, ratio %s\n' \
  "$runs" "$app" "$base" "$(awk -v a="$app" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
