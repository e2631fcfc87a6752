#!/usr/bin/env bash
# Configures and builds into build/ (or $ORVEX_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVEX_BUILD_TYPE:-RelWithDebInfo}" ${ORVEX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
