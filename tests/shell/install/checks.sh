# shellcheck shell=bash
# Checks shared by install.sh and deb.sh, sourced by both after they set test_name.

fail() {
  echo "$test_name: $*" >&2
  exit 1
}

# sample_found_from ROOT PROBE CWD — a copy of PROBE in ROOT/bin, started in CWD (a folder with no
# samples in or above it), answers the sample deck under ROOT/share/kestrova/samples: the third
# sample-folder candidate, computed from where the running program lives.
sample_found_from() {
  local root probe=$2 cwd=$3
  root=$(realpath "$1")
  cp "$probe" "$root/bin/sample-probe"
  local expected answer
  expected="ok \"$(realpath -m "$root/share/kestrova/samples/introducing-kestrova.html")\""
  answer=$(cd "$cwd" && "$root/bin/sample-probe") || true
  rm -f "$root/bin/sample-probe"
  [ "$answer" = "$expected" ] || fail "installed probe answered '$answer', not '$expected'"
}

# starts_without_display EXE HOME — the program loads its libraries and runs up to where it needs
# a display: the start-up failure message and status 101.
starts_without_display() {
  local exe=$1 home=$2 output status=0
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$exe" 2>&1) || status=$?
  [ "$status" = 101 ] || fail "$exe ended with status $status, not 101: $output"
  case $output in
    *"error while building the application: "*) ;;
    *) fail "$exe did not report the missing display: $output" ;;
  esac
}

# png_size FILE — the width x height from the PNG header.
png_size() {
  local bytes
  read -ra bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}
