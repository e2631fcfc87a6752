#!/usr/bin/env bash
# scripts/run-station ended by SIGTERM and by SIGHUP: the station stops cleanly and none of the
# simulators it started is left running once the script has ended. Runs what the build made
# (--no-build), on a demo plant of its own, headless.
#
#   run-station-signals.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
script="" children=""
cleanup() {  # a failed run leaves nothing behind either
    [ -z "$script" ] || children+=" $(descendants "$script") $script"
    for p in $children; do kill -9 "$p" 2>/dev/null || true; done
}

run_and_end_by() {  # signal
    local out="$work/$1.out"
    ORVEX_BUILD_DIR="$build" ORVEX_DEMO_DIR="$work/demo" ORVEX_MONITOR_LISTEN=127.0.0.1:0 DISPLAY="" WAYLAND_DISPLAY="" \
        "$root/scripts/run-station" --no-build >"$out" 2>&1 </dev/null &
    script=$!
    wait_for_text "$script" "$out" "station library ready" || fail "$1: the station did not start: $(cat "$out")"

    local sims
    children="$(descendants "$script")"
    sims="$(for p in $children; do ps -o args= -p "$p"; done | grep -c -e '/sim-' -e 'plc_opcua' || true)"
    # The serial reader and scale run on pseudo-terminals, whatever ports are free.
    [ "$sims" -ge 2 ] || fail "$1: expected the simulators to run, found: $(for p in $children; do ps -o args= -p "$p"; done)"

    kill -s "$1" "$script"
    local status=0
    wait "$script" || status=$?
    script=""
    [ "$status" -eq 0 ] || fail "$1: run-station ended with status $status: $(cat "$out")"
    local left=""
    for p in $children; do
        kill -0 "$p" 2>/dev/null && left+=" $(ps -o args= -p "$p")"
    done
    [ -z "$left" ] || fail "$1: still running after run-station ended:$left"
    children=""
    echo "$1: station and $sims simulators ended"
}

run_and_end_by TERM
run_and_end_by HUP
