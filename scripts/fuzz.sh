#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) and runs each
# for a bounded time, all at once, from its seed corpus in fuzz/corpus/NAME.
# FUZZ_SECONDS (default 60) sets the time per target; FUZZ_TARGETS limits the set.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZENTRO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DZENTRO_SANITIZE=address,undefined -DZENTRO_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"

targets=${FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//')}
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for t in $targets; do
  work="$dir/corpus/$t"
  mkdir -p "$work" "$dir/artifacts/$t"
  seeds="fuzz/corpus/$t"
  [ -d "$seeds" ] || seeds=""
  "$dir/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$t/" "$work" $seeds >"$dir/$t.log" 2>&1 &
  pids+=("$!:$t")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; t=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $t: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $t: FAILED"; tail -n 40 "$dir/$t.log"; failed=1
  fi
done
exit $failed
