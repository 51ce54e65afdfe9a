#!/usr/bin/env bash
# smoke.sh KESTROVA SCREENSHOT.png — starts the application on a virtual display of its own, waits
# until its main window shows the user interface, keeps a screenshot of that window and checks it.
set -euo pipefail
exe=$1
shot=$2

if [ -z "${KESTROVA_SMOKE_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" env KESTROVA_SMOKE_DISPLAY=1 "$0" "$@"
fi

home=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

HOME=$home "$exe" &
pid=$!

# Each wait below polls for its state for up to 90 s: room for a loaded one-core machine.
deadline() { echo $((SECONDS + 90)); }

# The main window, by its title.
window=
end=$(deadline)
while [ "$SECONDS" -lt "$end" ]; do
  window=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Kestrova\":" { print $1; exit }')
  [ -n "$window" ] && break
  kill -0 "$pid" || { echo "smoke: the application ended early"; exit 1; }
  sleep 0.2
done
[ -n "$window" ] || { echo "smoke: timed out waiting for a window titled Kestrova"; exit 1; }
geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = "1200x800" ] || { echo "smoke: main window is $geometry, not 1200x800"; exit 1; }

# Screenshots until the page has drawn and two in a row are alike. A new user's home screen has the
# first-start guide over it: the frame's --bg-sidebar (24,24,27) under the guide's layer of 60 %
# black, rather than the web view's white. Painted with or without compositing, the blend rounds
# apart by one.
expected="10,10,11"
near_expected() {
  local IFS=, got want i
  read -r -a got <<< "$1"
  read -r -a want <<< "$expected"
  [ "${#got[@]}" -eq 3 ] || return 1
  for i in 0 1 2; do
    [ $((got[i] - want[i])) -le 1 ] && [ $((want[i] - got[i])) -le 1 ] || return 1
  done
}
mkdir -p "$(dirname "$shot")"
previous=
end=$(deadline)
while [ "$SECONDS" -lt "$end" ]; do
  import -window "$window" "$shot.tmp.png"
  corner=$(convert "$shot.tmp.png" -format \
    '%[fx:int(255*p{2,2}.r+0.5)],%[fx:int(255*p{2,2}.g+0.5)],%[fx:int(255*p{2,2}.b+0.5)]' info:)
  digest=$(convert "$shot.tmp.png" -format '%#' info:)
  if near_expected "$corner" && [ "$digest" = "$previous" ]; then
    break
  fi
  previous=$digest
  sleep 0.3
done
mv "$shot.tmp.png" "$shot"
near_expected "$corner" ||
  { echo "smoke: timed out waiting for the page to draw (corner $corner)"; exit 1; }
kill -0 "$pid" || { echo "smoke: the application ended"; exit 1; }
echo "smoke: main window $geometry, screenshot $shot"
