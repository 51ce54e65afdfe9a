#!/usr/bin/env bash
# bench/shell/animation.sh [BUILD_DIR] — a presented deck with one CSS animation, the audience
# window open beside the main window: CPU of each window's web process and the frames each window
# shows a second (kestrova_bench_animation). On a virtual display of its own, wide enough for the
# main window and the 1920 x 1080 audience window side by side; `taskset -c 0,1 bench/shell/...`
# measures it on two cores.
set -euo pipefail
build=$(realpath "${1:-build/default}")
bench=$build/bench/shell/kestrova_bench_animation
[ -x "$bench" ] || { echo "build kestrova_bench_animation in $build first"; exit 1; }
exec xvfb-run -a -s "-screen 0 3840x1080x24" dbus-run-session -- "$bench"
