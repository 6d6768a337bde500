#!/usr/bin/env bash
# Start-up of lumvane: time from the program's start to the browser's start, median of RUNS runs
# (default 7), against the 3 s of fixed waits before the browser starts (2 s before the first
# probe, 1 s after the server answered); and the launcher's peak memory (VmHWM, the VM inside it
# included) beside the sample server alone in a `java` process. Runs as root in private network
# and process namespaces, like the end-to-end tests; the "browser" only notes the time it started.
#
#   [RUNS=n] launcher_bench.sh LAUNCHER_FOLDER JAVA WORKDIR
set -euo pipefail
folder=$1 java=$2 work=$3
runs=${RUNS:-7}

if [ -z "${LUMVANE_BENCH_INSIDE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "needs root for unshare --net" >&2; exit 1; }
    exec unshare --net --pid --fork --mount-proc env LUMVANE_BENCH_INSIDE=1 bash "$0" "$@"
fi
ip link set lo up
rm -rf "$work"
mkdir -p "$work"
cp -r "$folder" "$work/app"
printf '[webserver]\r\n' > "$work/app/lumvane.lvs"

# The browser writes the time it started and ends at once, which ends the launcher.
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE]\r\n' \
    > "$work/browser.reg"
printf '@="/bin/sh -c \\"date +%%s.%%N > %s/browser-started\\" browser"\r\n' "$work" >> "$work/browser.reg"
export NORVO_REGISTRY=$work/browser.reg

now() { date +%s.%N; }
# Peak resident memory of PID in kB, sampled until it ends.
watch_peak() {
    local pid=$1 peak=0 value
    while kill -0 "$pid" 2>/dev/null; do
        value=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$value" ] && [ "$value" -gt "$peak" ] && peak=$value
        sleep 0.05
    done
    echo "$peak"
}

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
delays=() peaks=()
for ((run = 1; run <= runs; run++)); do
    rm -f "$work/browser-started"
    start=$(now)
    "$work/app/lumvane" > "$work/out" 2>&1 &
    pid=$!
    peak=$(watch_peak "$pid")
    wait "$pid" || { echo "run $run: launcher failed" >&2; cat "$work/out" >&2; exit 1; }
    [ -s "$work/browser-started" ] || { echo "run $run: no browser start" >&2; exit 1; }
    delay=$(awk -v a="$start" -v b="$(cat "$work/browser-started")" 'BEGIN { printf "%.3f", b - a }')
    echo "run $run: browser started after $delay s, launcher peak $((peak / 1024)) MB"
    delays+=("$delay")
    peaks+=("$peak")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_delay=$(median "${delays[@]}")
median_peak=$(median "${peaks[@]}")

# The sample server alone, as `java` runs it: with the launcher's heap options and without.
server_peak() {
    local port=8080
    (cd "$work/app" && exec "$java" "$@" -cp lib/kru-server.jar com.parlo.kru.server.HttpServer -port $port \
        -webapp ./web -nostdout) &
    local pid=$! i
    for ((i = 0; i < 100; i++)); do
        (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
        sleep 0.1
    done
    # One page, as the probe and the browser fetch it, then the shutdown request.
    exec 3<>/dev/tcp/127.0.0.1/$port
    printf 'GET /index.html HTTP/1.0\r\n\r\n' >&3
    cat <&3 > /dev/null
    exec 3<&-
    local value
    value=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    exec 3<>/dev/tcp/127.0.0.1/$port
    printf 'GET /shutdown HTTP/1.0\r\n\r\n' >&3
    exec 3<&-
    wait "$pid"
    echo "$value"
}
alone=$(server_peak)
alone_heap=$(server_peak -Xms64m -Xmx256m)

awk -v d="$median_delay" 'BEGIN {
    printf "median time to browser start: %.3f s; fixed waits 3.000 s; overhead %.3f s (goal: at most 0.5 s) %s\n",
        d, d - 3, (d - 3 <= 0.5) ? "met" : "MISSED" }'
echo "peak memory, median: launcher $((median_peak / 1024)) MB; sample server alone in java:" \
    "$((alone / 1024)) MB (default heap), $((alone_heap / 1024)) MB (-Xms64m -Xmx256m as the launcher gives it)"
