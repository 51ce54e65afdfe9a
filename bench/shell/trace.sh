#!/usr/bin/env bash
# bench/shell/trace.sh [BUILD_DIR] [RUNS] — where the start-up time goes: runs the application, the
# bare window and, when ui/dist holds a build of the interface, the bare window showing that
# interface ("bare-ui": the interface's own cost without the application's shell) in turn, RUNS
# times each (default 3), with the probe's trace on
# (first_answer.c, KESTROVA_BENCH_TRACE), and prints every run's trace in milliseconds since exec:
# GTK's start, the web context, the page's load, assets served, command calls and answers and, for
# the application, the page's own timings; then the medians of each phase of the start-up:
#   loading    exec → the probe's constructor (the dynamic loader: libraries and relocations)
#   own set-up the probe → GTK's start (the application's wiring before any window)
#   window     GTK's start → the main window's page load begun
#   web start  page load begun → the page committed (WebKit's processes start, the page is served)
#   page       page committed → first answer (scripts, styles, the first command's round trip)
#   paint      page committed → first contentful paint (the application's page only)
# KESTROVA_BENCH_APP names another build of the application, as for compare.sh.
set -euo pipefail
runs=${2:-3}
. "$(dirname "$0")/programs.sh"

ui=$(dirname "$(realpath "$0")")/../../ui/dist
names="application bare"
[ -f "$ui/index.html" ] && names="$names bare-ui"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/application" "$work/bare" "$work/bare-ui"

for run in $(seq "$runs"); do
  for name in $names; do
    program=$exe root=
    [ "$name" != application ] && program=$bare
    [ "$name" = bare-ui ] && root=$(realpath "$ui")
    trace=$work/trace
    rm -f "$trace" "$work/first-answer"
    start=$(date +%s%N)
    HOME=$work/$name KESTROVA_BENCH_START=$start KESTROVA_BENCH_TRACE=$trace \
      KESTROVA_BENCH_FIRST_ANSWER=$work/first-answer KESTROVA_BENCH_BARE_ROOT=$root \
      LD_PRELOAD=$probe "$program" >/dev/null 2>&1 &
    pid=$!
    # The page reports its own timings a second after its load event; the tiny page has none.
    for _ in $(seq 750); do
      grep -q "page: load" "$trace" 2>/dev/null && break
      [ "$name" = bare ] && [ -s "$work/first-answer" ] && break
      sleep 0.02
    done
    sleep 1.5
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 0.5
    echo "== $name, run $run"
    sort -n "$trace"
    # The probe traces the first answer's moment too, as the first "answer" line.
    awk -v name="$name" '
      / probe loaded$/ { probe = $1 }
      / gtk_init_check$/ && !gtk { gtk = $1 }
      / webkit_web_view_load_uri / { load = $1 }
      / load-changed committed$/ { committed = $1 }
      / answer$/ && !answer { answer = $1 }
      / page: first-contentful-paint$/ { paint = $1 }
      END {
        printf "%s %.1f %.1f %.1f %.1f %.1f %s\n", name, probe, gtk - probe, load - gtk,
          committed - load, answer - committed, paint ? sprintf("%.1f", paint - committed) : "-"
      }' "$trace" >>"$work/phases"
  done
done

median_of() {  # NAME COLUMN
  awk -v name="$1" -v col="$2" '$1 == name && $col != "-" { print $col }' "$work/phases" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.0f", v[int((NR + 1) / 2)]; else printf "-" }'
}
echo
echo "median of $runs runs, ms  loading  own set-up  window  web start  page  paint"
for name in $names; do
  printf '%-22s %8s %11s %7s %10s %5s %6s\n' "$name" "$(median_of "$name" 2)" \
    "$(median_of "$name" 3)" "$(median_of "$name" 4)" "$(median_of "$name" 5)" \
    "$(median_of "$name" 6)" "$(median_of "$name" 7)"
done
