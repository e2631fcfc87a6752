# The demo plant's pieces, shared by scripts/run-station (one line) and scripts/run-plant (every
# line): its database, the simulated devices of its lines, the plant view, and stations run as
# children that a signal to the script stops cleanly. Sourced, not run.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${ORVEX_BUILD_DIR:-$root/build}/bin"
demo="${ORVEX_DEMO_DIR:-$root/.demo}"
db="$demo/station.db"
# Where the plant view listens (orvex-host monitor --listen).
monitor_listen="${ORVEX_MONITOR_LISTEN:-127.0.0.1:8080}"

pids=()
cleanup() {  # ends every simulator and waits for each to be gone
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# The options every demo script takes, before the station's own: --fresh makes the demo database
# anew; --no-build runs what is built already, installing and building nothing. The rest stays in
# `station_args`.
fresh=0 build=1 station_args=()
demo_options() {  # script arguments...
    while [ $# -gt 0 ]; do
        case "$1" in
            --fresh) fresh=1 ;;
            --no-build) build=0 ;;
            *) break ;;
        esac
        shift
    done
    station_args=("$@")
}

# Installs what is missing and builds only what the demo runs (the host, the station library,
# the OPC client library and the simulators), unless --no-build; creates the demo database when
# it does not exist yet (anew with --fresh).
demo_prepare() {
    if [ $build -eq 1 ]; then
        "$root/scripts/deps.sh"
        "$root/scripts/build.sh" orvex_station_programs
    fi
    [ $fresh -eq 1 ] && rm -f "$db" "$db-wal" "$db-shm"
    mkdir -p "$demo"
    # The demo stations print to the networked printer simulator (labels kept in .demo/labels/),
    # or into a file when the simulator is not built.
    local printer=()
    [ -x "$bin/sim-printer" ] && printer=(--printer "tcp://127.0.0.1:9105")
    [ -f "$db" ] || "$bin/orvex-host" init-db "$db" --demo "${printer[@]}"
}

start_pty_sim() {  # name, link, options...
    local exe="$bin/sim-$1" out="$demo/$1.out"
    [ -x "$exe" ] || return 0
    : >"$out"
    "$exe" "${@:3}" >"$out" 2>"$demo/$1.err" </dev/null &
    pids+=($!)
    for _ in $(seq 50); do
        [ -s "$out" ] && break
        sleep 0.1
    done
    ln -sf "$(head -n1 "$out")" "$2"
}

start_conveyor_sim() {  # name, options... (conveyor controllers and the label printer)
    local exe="$bin/sim-$1"
    [ -x "$exe" ] || return 0
    "$exe" "${@:2}" >"$demo/$1.out" 2>&1 </dev/null &
    pids+=($!)
}

# Simulated devices, when they are built: the serial reader and scale of line 1 on
# pseudo-terminals linked where the demo's station settings expect them, the conveyor peers of
# lines 2 and 3 on loopback, the PLC of line 4, and the label printer.
start_simulators() {
    # The demo's scale strings are STX, "E" and the weight in grams (6 digits), ETX; its reader
    # ends each reading with CR.
    start_pty_sim serial_reader "$demo/reader-port" --stop '\r'
    start_pty_sim serial_scale "$demo/scale-port" --stx --etx --weight 12.5
    # The conveyor controllers of the "Aplipack" (line 2) and "Torfresma" (line 3) lines send a
    # box every few seconds once the station listens or connects.
    start_conveyor_sim printer --port 9105 --dir "$demo/labels"
    start_conveyor_sim aplipack_server --port 9101 --every 4000
    start_conveyor_sim torfresma_client --port 9102 --every 4000
    # The PLC of the "Asuan" line (line 4), on OPC UA at opc.tcp://127.0.0.1:9104.
    if command -v node >/dev/null && [ -d "$root/sim/node_modules" ]; then
        node "$root/sim/plc_opcua.js" --port 9104 --every 4000 --pki "$demo/plc-pki" \
            >"$demo/plc_opcua.out" 2>&1 </dev/null &
        pids+=($!)
        for _ in $(seq 100); do
            grep -q '^listening' "$demo/plc_opcua.out" 2>/dev/null && break
            sleep 0.1
        done
    fi
}

# The plant view on the demo database; prints its address.
start_monitor() {
    : >"$demo/monitor.out"
    : >"$demo/monitor.err"
    "$bin/orvex-host" monitor "$db" --listen "$monitor_listen" >"$demo/monitor.out" \
        2>"$demo/monitor.err" </dev/null &
    pids+=($!)
    for _ in $(seq 50); do
        [ -s "$demo/monitor.out" ] || [ -s "$demo/monitor.err" ] && break
        sleep 0.1
    done
    if [ -s "$demo/monitor.out" ]; then
        echo "Plant view: $(sed -n 's/^plant view at //p' "$demo/monitor.out")"
    else
        echo "Plant view not started: $(cat "$demo/monitor.err")" >&2
    fi
}

# Stations run as children that the script waits for, so that SIGTERM, SIGHUP or Ctrl+C sent to
# the script stop them cleanly (SIGTERM) and then the simulators, never leaving one running.
stations=()
stop_stations() { for s in "${stations[@]}"; do kill -TERM "$s" 2>/dev/null || true; done; }
trap stop_stations TERM HUP INT

start_station() {  # orvex-host run options...
    local args=(run "$db")
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        args+=(--headless)
    fi
    "$bin/orvex-host" "${args[@]}" "$@" &
    stations+=($!)
}

# Waits until every station has ended; the status of the last one that failed, else 0.
wait_stations() {
    # A signal interrupts `wait` (status 128+N) while the station is still ending: only the
    # station's own end counts.
    local status=0 s ended
    for s in "${stations[@]}"; do
        ended=0
        while kill -0 "$s" 2>/dev/null; do
            wait "$s" && ended=0 || ended=$?
        done
        [ "$ended" -eq 0 ] || status=$ended
    done
    return $status
}
