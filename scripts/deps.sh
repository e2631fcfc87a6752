#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    # keeps compiled units between builds and clones (used when installed)
    ccache
    # the script tests follow processes (pgrep)
    procps
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libqt6opengl6-dev
    # the plant view's HTTP server (orvex-host monitor)
    qt6-httpserver-dev qt6-websockets-dev
    libsqlite3-dev libpq-dev postgresql libcups2-dev cups cups-client
    libgtest-dev libgmock-dev libbenchmark-dev
    # label pictures: libzint encodes their barcodes, the tests read them back with ZXing; the
    # labels' scalable and fixed-width fonts
    libzint-dev libzxing-dev fonts-dejavu-core
    xvfb xauth socat
    # the plant server tests make their own certificate authority and server certificate
    openssl
    # the plant view's tests: a real browser and a real Prometheus (with promtool)
    chromium prometheus
    # the PLC simulator (sim/plc_opcua.js) runs on Node.js
    nodejs
    # clang with libFuzzer and the sanitizers' symbolizer: the fuzz targets (tests/fuzz)
    clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm, unless the installed Node.js already brings its own.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/sim-deps.sh"
