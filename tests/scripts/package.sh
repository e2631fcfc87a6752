#!/usr/bin/env bash
# The Debian package made from the build (scripts/package --no-build): unpacked into a scratch
# root with dpkg-deb -x, its orvex-host runs on its own, with no library path set: it creates a
# demo database and a headless run starts on the station library and core unpacked beside it. The
# libraries its programs link directly are declared in Depends, and its units pass
# systemd-analyze verify where that program is installed.
#
#   package.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
station=""
cleanup() { [ -z "$station" ] || kill -9 "$station" 2>/dev/null || true; }
unset LD_LIBRARY_PATH ORVEX_MODULE

deb="$(ORVEX_BUILD_DIR="$build" "$root/scripts/package" --no-build "$work/out" | tail -n1)"
[ -f "$deb" ] || fail "no package made"
scratch="$work/root"
dpkg-deb -x "$deb" "$scratch"

for f in usr/bin/orvex-host usr/lib/orvex/liborvex_producao.so usr/lib/orvex/libOrvexOPC.so \
    usr/lib/orvex/sim-printer "usr/lib/systemd/system/orvex-station@.service" \
    usr/lib/systemd/system/orvex-monitor.service etc/orvex/station.conf; do
    [ -e "$scratch/$f" ] || fail "the package lacks /$f"
done
[ "$(dpkg-deb -f "$deb" Package)" = "orvex-station" ] || fail "package name"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/orvex/station.conf ||
    fail "/etc/orvex/station.conf is not a conffile"

# Every library a program of the package links directly is either in the package or comes from
# a package named in Depends.
depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -v '^$')"
while read -r elf; do
    libs="$(ldd "$elf")"
    for needed in $(objdump -p "$elf" | awk '/NEEDED/ && $2 !~ /^ld-linux/ {print $2}'); do
        path="$(awk -v n="$needed" '$1 == n {print $3}' <<<"$libs")"
        [ -n "$path" ] && [ "$path" != "not" ] || fail "$elf: $needed not found"
        case "$path" in "$scratch"/*) continue ;; esac
        owner="$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path")"
        owner="${owner%%:*}"
        grep -qx "$owner" <<<"$depends" || fail "$elf links $needed of $owner, not in Depends"
    done
done < <(find "$scratch/usr" -type f \( -name '*.so' -o -perm -u+x \))

# The unpacked host creates the demo plant and runs it headless, on its own library and core.
host="$scratch/usr/bin/orvex-host"
mkdir "$work/demo"
(cd "$work/demo" && "$host" init-db "$work/demo/station.db" --demo) >"$work/init.out" 2>&1 ||
    fail "init-db: $(cat "$work/init.out")"
(cd "$work/demo" && exec "$host" run "$work/demo/station.db" --headless) >"$work/run.out" 2>&1 &
station=$!
wait_for_text "$station" "$work/run.out" "station library ready" ||
    fail "the headless run did not start: $(cat "$work/run.out")"
for lib in liborvex_producao.so liborvex_core.so; do
    grep -q " $scratch/usr/lib/orvex/$lib" "/proc/$station/maps" ||
        fail "$lib was not loaded from the package: $(grep -F "$lib" "/proc/$station/maps" | head -n1)"
done
kill -TERM "$station"
status=0
wait "$station" || status=$?
station=""
[ "$status" -eq 0 ] || fail "the headless run ended with status $status: $(cat "$work/run.out")"

# The units as the package has them, but running the unpacked host (systemd-analyze checks the
# commands exist).
if command -v systemd-analyze >/dev/null; then
    mkdir "$work/units"
    for unit in "orvex-station@.service" orvex-monitor.service; do
        sed "s|/usr/bin/orvex-host|$host|" "$scratch/usr/lib/systemd/system/$unit" >"$work/units/$unit"
    done
    # A setting it cannot parse is only a message: any message fails.
    report="$(systemd-analyze verify "$work/units/orvex-station@.service" \
        "$work/units/orvex-monitor.service" 2>&1)" || fail "systemd-analyze verify: $report"
    [ -z "$report" ] || fail "systemd-analyze verify: $report"
else
    echo "systemd-analyze not installed: the units are not verified"
fi
echo "package $(basename "$deb"): unpacked host ran on its own"
