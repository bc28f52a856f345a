#!/usr/bin/env bash
# Installs what is missing, builds Tessavel in release mode and starts it on the current desktop.
# Extra arguments are passed to the application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/app -j "$(nproc)" --target tessavel
exec build/app/tessavel "$@"
