#!/usr/bin/env bash
# deb.sh BUILD PROBE VERSION IDENTIFIER — `cpack -G DEB` from BUILD into a temporary folder; checks
# the package's fields and file list, that lintian (when installed) finds no error in it, then
# unpacks it and runs what it holds: the executable starts, and a program placed in its usr/bin/
# finds the sample deck in usr/share/kestrova/samples. Status 77 (skipped) without cpack or dpkg-deb.
set -euo pipefail
test_name=deb
build=$1 probe=$2 version=$3 identifier=$4
. "$(dirname "$0")/checks.sh"

for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "deb: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/elsewhere/cwd"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$work/out/kestrova_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = kestrova ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
# The shared libraries the executable links come in as dependencies (dpkg-shlibdeps).
depends=$(dpkg-deb -f "$deb" Depends)
for library in libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4; do
  case $depends in
    *"$library"*) ;;
    *) fail "Depends lacks $library: $depends" ;;
  esac
done

# A synopsis, then the long description on lines of their own.
description=$(dpkg-deb -f "$deb" Description)
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "no long description: $description"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
for file in ./usr/bin/kestrova ./usr/share/applications/$identifier.desktop \
  ./usr/share/icons/hicolor/32x32/apps/$identifier.png \
  ./usr/share/icons/hicolor/128x128/apps/$identifier.png \
  ./usr/share/icons/hicolor/256x256/apps/$identifier.png \
  ./usr/share/kestrova/samples/introducing-kestrova.html \
  ./usr/share/man/man1/kestrova.1.gz \
  ./usr/share/doc/kestrova/copyright ./usr/share/doc/kestrova/changelog.gz; do
  grep -qxF "$file" <<<"$files" || fail "the package lacks $file; it holds:"$'\n'"$files"
done

dpkg-deb -x "$deb" "$work/root"
# The changelog's latest entry is this version.
latest=$(gzip -dc "$work/root/usr/share/doc/kestrova/changelog.gz" | sed -n 1p)
[[ $latest == "kestrova ($version) "* ]] || fail "the changelog starts with '$latest', not version $version"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian finds errors:"$'\n'"$(cat "$work/lintian.log")"
else
  echo "deb: lintian is not installed; the package's policy checks are left out"
fi

starts_without_display "$work/root/usr/bin/kestrova" "$work/home"
sample_found_from "$work/root/usr" "$probe" "$work/elsewhere/cwd"

echo "deb: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(wc -l <<<"$files") files"
