#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, warnings as errors as in every build, and runs each for
# a bounded time (seconds, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEL_FUZZ=ON -DTAVEL_BUILD_TESTS=OFF -DTAVEL_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"
shopt -s nullglob
for target in build/fuzz/tests/fuzz/*_fuzzer; do
  echo "fuzzing $(basename "$target") for ${seconds}s"
  corpus=$(mktemp -d)
  # Seed inputs kept in the tree are read, never written to.
  seeds=(tests/fuzz/corpus/"$(basename "$target")")
  [[ -d ${seeds[0]} ]] || seeds=()
  "$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 "$corpus" "${seeds[@]}" \
    >"$corpus.log" 2>&1 || { tail -n 40 "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done
