#!/usr/bin/env bash
# The lock annotations bite: the same source compiles with its lock held and fails under
# clang's -Wthread-safety -Werror when a guarded field is read without it.
# Usage: check.sh CLANGXX SOURCE ROOT (an empty CLANGXX skips: exit 77)
set -uo pipefail
clang=$1 source=$2 root=$3
[[ -n $clang ]] && command -v "$clang" >/dev/null || { echo "no clang++: skipped"; exit 77; }
flags=(-std=c++20 -fsyntax-only -Wthread-safety -Werror -I"$root")

if ! "$clang" "${flags[@]}" "$source"; then
    echo "the read under its lock does not compile"
    exit 1
fi
if output=$("$clang" "${flags[@]}" -DREAD_WITHOUT_LOCK "$source" 2>&1); then
    echo "a read without the lock compiled"
    exit 1
fi
if ! grep -q "requires holding mutex" <<<"$output"; then
    printf 'failed for another reason:\n%s\n' "$output"
    exit 1
fi
echo "a read without the lock is refused"
