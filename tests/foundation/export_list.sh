#!/usr/bin/env bash
# The shared library exports the binary interface and nothing else.
set -euo pipefail
expected="DllGetActivationFactory
WindowsCreateString
WindowsDeleteString
WindowsDuplicateString
WindowsGetStringRawBuffer
ZentroSetDispatcher"
actual=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected") <(echo "$actual"); exit 1
fi
