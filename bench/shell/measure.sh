#!/usr/bin/env bash
# bench/shell/measure.sh [BUILD_DIR] — start-up time of the application, from exec to the first
# command answered, and its memory (PSS of the application and its WebKit processes) after 5 s
# idle. Runs the real executable on a virtual display of its own, with a home folder of its own
# (so the first run starts with cold font and shader caches, the later ones warm); the probe
# (first_answer.c, preloaded) notes the first answer. Repeats 5 times.
set -euo pipefail
build=$(realpath "${1:-build/default}")
exe=$build/src/kestrova
probe=$build/bench/shell/kestrova_bench_first_answer.so
[ -x "$exe" ] && [ -f "$probe" ] || { echo "build kestrova and kestrova_bench_first_answer in $build first"; exit 1; }

if [ -z "${KESTROVA_BENCH_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \
    env KESTROVA_BENCH_DISPLAY=1 "$0" "$@"
fi

pss_kib() {  # the process and all its descendants
  local total=0 pid
  for pid in $1 $(pgrep -P "$1" || true); do
    if [ "$pid" != "$1" ]; then total=$((total + $(pss_kib "$pid"))); continue; fi
    total=$((total + $(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for run in 1 2 3 4 5; do
  mark=$home/first-answer
  rm -f "$mark"
  start=$(date +%s%N)
  HOME=$home KESTROVA_BENCH_FIRST_ANSWER=$mark LD_PRELOAD=$probe \
    /usr/bin/time -f "%M" -o "$home/maxrss" "$exe" 2>/dev/null &
  timer=$!
  for _ in $(seq 300); do [ -s "$mark" ] && break; sleep 0.05; done
  [ -s "$mark" ] || { echo "run $run: no command answered within 15 s"; kill "$timer"; exit 1; }
  startup_ms=$(( ($(cat "$mark") - start) / 1000000 ))
  sleep 5
  app=$(pgrep -P "$timer" -x kestrova)
  total=$(pss_kib "$app")
  own=$(awk '/^Pss:/ { print $2 }' "/proc/$app/smaps_rollup")
  kill "$app"
  wait "$timer" 2>/dev/null || true
  printf 'run %d: first command answered after %d ms; PSS after 5 s idle: %d MiB in all (application %d MiB, WebKit processes %d MiB); peak RSS of the application %d MiB\n' \
    "$run" "$startup_ms" $((total / 1024)) $((own / 1024)) $(((total - own) / 1024)) $(($(tail -n 1 "$home/maxrss") / 1024))
done
