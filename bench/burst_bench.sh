#!/usr/bin/env bash
# A burst of card jobs sent to the printer application back to back, none waiting for the one
# before to print: every job must print, once, in the order sent, and the server must live
# through it. Reports the time a job takes alone (arrival to completion, from the server's log)
# and in the burst (first sent to last printed), and the server's resident memory: idle, where
# it settles after a first round of jobs, at most while a job prints alone, its peak over the
# burst and in each tenth of it, and where it ends. Run, not asserted; exits non-zero when a job
# is lost, out of order or not completed.
#   bench/burst_bench.sh [BUILD_DIR] [JOBS]     default build/ and 1000 jobs
# Needs ipptool (cups-ipp-utils) to send the jobs and python3 to make the card and a port.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
jobs=${2:-1000}
first_round=50
single=10
app=$build/app/kt739-printer-app
kt739=$build/tools/kt739
work=$(mktemp -d)
server_pid=
sampler_pid=
finish() {
    [[ -n $sampler_pid ]] && kill "$sampler_pid" 2>/dev/null
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

for program in "$app" "$kt739"; do
    if [[ ! -x $program ]]; then
        echo "burst_bench: $program is not built" >&2
        exit 1
    fi
done

# The card: white with a black box, as a PNG. And a port nothing listens on.
python3 - "$work/card.png" <<'PY'
import struct, sys, zlib
w, h = 648, 1027
rows = bytearray()
for y in range(h):
    rows.append(0)
    for x in range(w):
        v = 0 if 100 <= x < 300 and 200 <= y < 400 else 255
        rows += bytes((v, v, v))
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
open(sys.argv[1], "wb").write(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
    chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
PY
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The server in a folder of its own: its state, its sub-commands' socket, its home.
export TMPDIR=$work HOME=$work SNAP_COMMON=$work
log=$work/server.log
"$app" server -o server-port="$port" -o spool-directory="$work/state" -o log-file="$log" \
    -o log-level=info >"$work/server.out" 2>&1 &
server_pid=$!
system_uri=ipp://localhost:$port/ipp/system
printer_uri=ipp://localhost:$port/ipp/print/card
for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.05
done
# One file every job appends to, in the order they print.
device=$work/cards.prn
: >"$device"
"$app" add -u "$system_uri" -d card -m kt739 -v "file://$device" >/dev/null

rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status"; }
ended_jobs() { grep -cE '\[Job [0-9]+\] (Completed|Aborted|Canceled)' "$log" || true; }
wait_for_jobs() {
    for _ in $(seq 30000); do
        (($(ended_jobs) >= $1)) && return 0
        sleep 0.01
    done
    echo "burst_bench: only $(ended_jobs) of $1 jobs ended" >&2
    return 1
}
# Sends jobs FIRST to LAST, named after their number, one request after another on one
# connection.
send() {
    for n in $(seq "$1" "$2"); do
        printf '{ NAME "job %d" OPERATION Print-Job\n' "$n"
        printf '  GROUP operation-attributes-tag\n'
        printf '  ATTR charset attributes-charset utf-8\n'
        printf '  ATTR language attributes-natural-language en\n'
        printf '  ATTR uri printer-uri $uri\n'
        printf '  ATTR name requesting-user-name bench\n'
        printf '  ATTR name job-name burst-%d\n' "$n"
        printf '  ATTR mimeMediaType document-format image/png\n'
        printf '  FILE $filename\n  STATUS successful-ok\n  EXPECT job-id }\n'
    done >"$work/jobs.test"
    ipptool -q -f "$work/card.png" "$printer_uri" "$work/jobs.test"
}

idle=$(rss_kib)
send 1 "$first_round"
wait_for_jobs "$first_round"
sleep 1
settled=$(rss_kib)

# Samples the server's resident memory into the file until stopped.
sample_memory() {
    (while kill -0 "$server_pid" 2>/dev/null; do
        rss_kib
        sleep 0.02
    done >"$1") &
    sampler_pid=$!
}
stop_sampling() {
    kill "$sampler_pid"
    wait "$sampler_pid" 2>/dev/null || true
    sampler_pid=
}

# Jobs one at a time, each waited for: the time from a job's arrival to its completion in the
# server's log, and the memory one job needs.
sample_memory "$work/rss-single"
for n in $(seq $((first_round + 1)) $((first_round + single))); do
    send "$n" "$n"
    wait_for_jobs "$n"
done
stop_sampling
single_peak=$(sort -n "$work/rss-single" | tail -1)
single_ms=$(awk -v first=$((first_round + 1)) -v last=$((first_round + single)) '
    function seconds(stamp) { split(substr(stamp, 13, 12), t, ":"); return t[1] * 3600 + t[2] * 60 + t[3] }
    match($0, /\[Job [0-9]+\]/) {
        id = substr($0, RSTART + 5, RLENGTH - 6) + 0
        if (id >= first && id <= last) {
            if (!(id in arrived)) arrived[id] = seconds($2)
            if ($0 ~ /Completed/) { total += seconds($2) - arrived[id]; ++done }
        }
    }
    END { printf "%.1f", done ? total * 1000 / done : 0 }' "$log")
before=$((first_round + single))

# The burst, its memory sampled as it goes.
sample_memory "$work/rss"
start=$(date +%s.%N)
send $((before + 1)) $((before + jobs))
sent=$(date +%s.%N)
wait_for_jobs $((before + jobs))
printed=$(date +%s.%N)
stop_sampling
sleep 1
ended=$(rss_kib)
peak=$(sort -n "$work/rss" | tail -1)
# The highest level in each tenth of the burst, in MiB: a leak shows as a rise from tenth to
# tenth; the queue of jobs sent and one job's working memory as the distance from the settled
# level.
tenths=$(awk '{ rss[NR] = $1 } END {
    for (t = 0; t < 10; ++t) {
        high = 0
        for (i = int(t * NR / 10) + 1; i <= int((t + 1) * NR / 10); ++i) if (rss[i] > high) high = rss[i]
        printf "%s%.1f", t ? " " : "", high / 1024
    } }' "$work/rss")

# Every job printed, once each, in the order sent: the ids PAPPL gives in the order the jobs
# came, started in rising order, all completed, and as many jobs on the device.
total=$((before + jobs))
started=$(grep -oE '\[Job [0-9]+\] Starting print job' "$log" | grep -oE '[0-9]+' || true)
completed=$(grep -cE '\[Job [0-9]+\] Completed' "$log" || true)
in_order=$(awk 'NR > 1 && $1 <= last {bad = 1} {last = $1} END {print bad ? "no" : "yes"}' \
    <<<"$started")
on_device=$("$kt739" dump "$device" | grep -c 'start of job' || true)
alive=yes
kill -0 "$server_pid" 2>/dev/null || alive=no

awk -v n="$single" -v t="$single_ms" -v p="$single_peak" 'BEGIN {
    printf "%d jobs one at a time: %.1f ms from arrival to completion, resident memory at most %.1f MiB\n",
        n, t, p / 1024 }'
awk -v n="$jobs" -v a="$start" -v s="$sent" -v p="$printed" 'BEGIN {
    printf "%d jobs sent back to back: %.2f s to send, %.2f s to print, %.2f ms a job\n",
        n, s - a, p - a, (p - a) * 1000 / n }'
echo "jobs started $(wc -l <<<"$started"), completed $completed, on the device $on_device" \
    "of $total; in order: $in_order; server alive: $alive"
awk -v i="$idle" -v s="$settled" -v p="$peak" -v e="$ended" 'BEGIN {
    printf "resident memory: idle %.1f MiB, settled after the first jobs %.1f MiB, peak over the burst %.1f MiB (%+.2f), after it %.1f MiB (%+.2f)\n",
        i / 1024, s / 1024, p / 1024, (p - s) / 1024, e / 1024, (e - s) / 1024 }'
echo "highest in each tenth of the burst, MiB: $tenths"
[[ $completed == "$total" && $on_device == "$total" && $in_order == yes && $alive == yes ]]
