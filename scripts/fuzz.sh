#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, warnings as errors as in every build, and runs them all
# at once, each for a bounded time (seconds, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEL_FUZZ=ON -DTAVEL_BUILD_TESTS=OFF -DTAVEL_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"
shopt -s nullglob
# The targets run side by side, each for the whole time; a failing one prints its log's end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for target in build/fuzz/tests/fuzz/*_fuzzer; do
  name=$(basename "$target")
  echo "fuzzing $name for ${seconds}s"
  mkdir "$work/$name"
  # Seed inputs kept in the tree are read, never written to.
  seeds=(tests/fuzz/corpus/"$name")
  [[ -d ${seeds[0]} ]] || seeds=()
  "$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 "$work/$name" \
    "${seeds[@]}" >"$work/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then
    echo "${entry#*:} failed:"
    tail -n 40 "$work/${entry#*:}.log"
    status=1
  fi
done
exit $status
