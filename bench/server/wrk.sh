#!/usr/bin/env bash
# Requests per second of "/slide/N" and of a file under "/slides/" with wrk (100 connections,
# loopback only). Uses the default build: make build (or scripts/build default) first.
#   bench/server/wrk.sh [seconds]        (BENCH_SERVER=path/to/bench_server to use another build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
exe=${BENCH_SERVER:-build/default/bench/server/bench_server}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/setup installs it)"; exit 1; }
[ -x "$exe" ] || { echo "$exe is missing: build the default preset first"; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cp tests/fixtures/decks/server/three-slides.html "$work/deck.html"
mkdir -p "$work/assets"
head -c 16384 /dev/urandom > "$work/assets/photo.png"

"$exe" --serve "$work/deck.html" 0 > "$work/answer" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/answer" ] && break; sleep 0.05; done
port=$(sed -n 's/.*"port":\([0-9]*\).*/\1/p' "$work/answer")
[ -n "$port" ] || { echo "the server did not start: $(cat "$work/answer")"; exit 1; }

for path in /slide/1 /slides/assets/photo.png; do
  echo "==== GET $path (100 connections, ${seconds}s)"
  wrk -t 4 -c 100 -d "${seconds}s" "http://127.0.0.1:$port$path" | grep -E "Requests/sec|Latency|Non-2xx"
done
