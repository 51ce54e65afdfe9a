# Sourced by compare.sh and trace.sh: the programs they measure, and a virtual display of their own.
# Expects $1 = BUILD_DIR (default build/default); sets build, exe, probe and bare.
build=$(realpath "${1:-build/default}")
exe=$(realpath "${KESTROVA_BENCH_APP:-$build/src/kestrova}")
probe=$build/bench/shell/kestrova_bench_first_answer.so
bare=$build/bench/shell/kestrova_bench_bare_window
[ -x "$exe" ] && [ -f "$probe" ] && [ -x "$bare" ] || {
  echo "build kestrova, kestrova_bench_first_answer and kestrova_bench_bare_window in $build first"
  exit 1
}

if [ -z "${KESTROVA_BENCH_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \
    env KESTROVA_BENCH_DISPLAY=1 "$0" "$@"
fi
