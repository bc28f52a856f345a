#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once as a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzz targets run for a bounded time and
# the secret-rule recipe replayed in between.
# Ends with CTest's summary line; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
status=0

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DTAVEL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 || status=1
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Fuzzing is bounded (TAVEL_FUZZ_SECONDS per target, 60 by default; 0 skips it).
if [[ ${TAVEL_FUZZ_SECONDS:-60} != 0 && -d tests/fuzz ]]; then
  scripts/fuzz.sh "${TAVEL_FUZZ_SECONDS:-60}" || status=1
fi

# The secret-rule recipe of docs/ARCHITECTURE.md, followed by data alone in a scratch clone. That
# build has no optimisation and no debug information: it only has to compile quickly.
scripts/check-rule-recipe.sh || status=1

# The sanitizer run comes last so its CTest summary closes the output.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON
exit $status
