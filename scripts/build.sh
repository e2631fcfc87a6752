#!/usr/bin/env bash
# Configures and builds into build/ (or $ORVEX_BUILD_DIR): everything, or only the targets named
# (e.g. `scripts/build.sh orvex_station_programs`, what a station runs). ccache is used when it is
# installed.
#
#   scripts/build.sh [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVEX_BUILD_TYPE:-RelWithDebInfo}" ${ORVEX_CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
