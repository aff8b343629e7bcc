#!/usr/bin/env bash
# Runs a command in a network namespace of its own whose only interface is loopback: up,
# multicast on, and the default route on it, so discovery datagrams (multicast and
# broadcast) never leave. Exits 77 (skipped) when no namespace can be made.
# Listing a GoogleTest binary's tests sends nothing and needs no namespace.
set -euo pipefail

if [ "${1:-}" = "--inside-new-namespace" ]; then
  shift
  # Never touch the routes of a namespace that has other interfaces than loopback.
  if [ "$(ip -o link show | wc -l)" -ne 1 ]; then
    echo "netns_run: not in a fresh network namespace; refusing" >&2
    exit 1
  fi
  ip link set lo up
  ip link set lo multicast on
  ip route add default dev lo src 127.0.0.1
  exec "$@"
fi

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done

if ! unshare -n true 2>/dev/null; then
  echo "netns_run: cannot make a network namespace (needs root); skipping" >&2
  exit 77
fi
exec unshare -n bash "$0" --inside-new-namespace "$@"
