#!/usr/bin/env bash
# Checks that the tree keeps the repository's .clang-format and compiles it with clang's lock
# analysis (-Wthread-safety) as errors; then builds and runs the whole suite three times: a
# normal build, one under the address and undefined-behaviour sanitizers and one under the
# thread sanitizer; then runs every fuzz target for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DZENTRO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Compile only: the analysis is the check, the suite runs in the builds below.
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DZENTRO_WERROR=ON -DZENTRO_THREAD_SAFETY=ON >/dev/null
cmake --build build-clang -j "$jobs"

run_build build
run_build build-asan -DZENTRO_SANITIZE=address,undefined
run_build build-tsan -DZENTRO_SANITIZE=thread
bash scripts/fuzz.sh
echo "all test builds passed"
