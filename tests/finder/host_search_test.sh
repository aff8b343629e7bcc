#!/usr/bin/env bash
# Runs `zentro-host search --seconds 1` against the fake controllers; to be run inside a
# test network namespace (netns_run.sh). Arguments: the fakes program, the host program.
set -euo pipefail
fakes=$1
host=$2

exec 3< <(exec "$fakes")
fakes_pid=$!
trap 'kill "$fakes_pid" 2>/dev/null || true' EXIT
read -r -t 30 ready <&3
[ "$ready" = ready ]

out=$("$host" search --seconds 1)
printf '%s\n' "$out"
expect() {
  grep -qxF "$1" <<<"$out" || { echo "missing line: $1" >&2; exit 1; }
}
expect $'found\t Hall \t127.0.0.1:8080'
expect $'found\tKitchen \t127.0.0.1:8081'
expect $'stopped\ttrue'
if grep -q '^log' <<<"$out"; then echo "unexpected log line" >&2; exit 1; fi
