#!/usr/bin/env bash
# install.sh BUILD PROBE SOURCE IDENTIFIER NAME DESCRIPTION — `cmake --install BUILD` into a
# temporary prefix; checks every installed file, the desktop entry's text, the icons' sizes, the
# compressed manual page and changelog, that the installed executable runs, and that a program
# started from the prefix's bin/ finds the sample deck there.
set -euo pipefail
test_name=install
build=$1 probe=$2 source=$3 identifier=$4 name=$5 description=$6
. "$(dirname "$0")/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$work/home" "$work/elsewhere/cwd"

cmake --install "$build" --prefix "$prefix" >/dev/null

# Exactly these files, nothing else.
expected_files=(
  "bin/kestrova"
  "share/applications/$identifier.desktop"
  "share/icons/hicolor/128x128/apps/$identifier.png"
  "share/icons/hicolor/256x256/apps/$identifier.png"
  "share/icons/hicolor/32x32/apps/$identifier.png"
  "share/man/man1/kestrova.1.gz"
  "share/doc/kestrova/copyright"
  "share/doc/kestrova/changelog.gz"
)
for deck in "$source"/samples/*.html "$source"/samples/*.htm; do
  [ -e "$deck" ] && expected_files+=("share/kestrova/samples/$(basename "$deck")")
done
expected=$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

[ -x "$prefix/bin/kestrova" ] || fail "bin/kestrova is not executable"
cmp -s "$source/samples/introducing-kestrova.html" \
  "$prefix/share/kestrova/samples/introducing-kestrova.html" || fail "the sample deck differs"

for icon in "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png"; do
  size=${icon%%:*}
  installed=$prefix/share/icons/hicolor/$size/apps/$identifier.png
  cmp -s "$source/src/config/icons/${icon#*:}" "$installed" || fail "$installed is not ${icon#*:}"
  [ "$(png_size "$installed")" = "$size" ] || fail "$installed is $(png_size "$installed"), not $size"
done

# The manual page and the changelog, compressed without a name or a time stamp in the gzip header
# (flags and modification time, bytes 3 to 7, all zero), so the same text gives the same package.
for doc in "share/man/man1/kestrova.1.gz:kestrova.1" "share/doc/kestrova/changelog.gz:changelog"; do
  installed=$prefix/${doc%%:*}
  gzip -dc "$installed" | cmp -s - "$source/packaging/${doc#*:}" || fail "$installed is not packaging/${doc#*:}"
  header=$(od -An -tu1 -j3 -N5 "$installed" | tr -s ' ')
  [ "$header" = " 0 0 0 0 0" ] || fail "$installed has a name or a time stamp in its header:$header"
done
cmp -s "$source/packaging/copyright" "$prefix/share/doc/kestrova/copyright" ||
  fail "share/doc/kestrova/copyright is not packaging/copyright"

entry=$(cat "$prefix/share/applications/$identifier.desktop")
expected_entry="[Desktop Entry]
Type=Application
Name=$name
Comment=$description
Exec=kestrova
Icon=$identifier
Terminal=false
Categories=Office;Presentation;
StartupWMClass=Kestrova"
[ "$entry" = "$expected_entry" ] || fail "desktop entry differs:"$'\n'"$(diff <(echo "$expected_entry") <(echo "$entry"))"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$identifier.desktop" || fail "desktop entry is not valid"
fi

starts_without_display "$prefix/bin/kestrova" "$work/home"

# From the build tree the same probe finds nothing at the same working folder, so the answer
# below comes from the installed layout and not from the folder it was started in.
answer=$(cd "$work/elsewhere/cwd" && "$probe") || true
case $answer in
  'error "No sample presentations found.'*) ;;
  *) fail "the probe outside the prefix answered '$answer'" ;;
esac
sample_found_from "$prefix" "$probe" "$work/elsewhere/cwd"

echo "install: $(echo "$actual" | wc -l) files in place; sample found from bin/"
