# Helpers of the script tests, sourced with the script's arguments (the build folder): sets root
# (the source tree), build and work (a scratch folder). At exit the script's own `cleanup`, when
# it defines one, runs before the scratch folder is removed.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
work="$(mktemp -d /tmp/orvex-script-test.XXXXXX)"
trap 'declare -F cleanup >/dev/null && cleanup; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits until FILE holds TEXT, as long as process PID lives: true once the text is there, false
# when the process ended first. (tail follows the file by inotify and ends with the process; it
# waits for a file the process has not opened yet, as a busy machine may start it late.)
wait_for_text() {  # pid file text
    grep -q -m1 -F "$3" < <(tail --pid="$1" -n +1 -F "$2" 2>/dev/null)
}

# The processes below PID, depth first.
descendants() {  # pid
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}
