#!/usr/bin/env bash
# Times the whole `kt739 print` process: a full-card 648 x 1027 PNG photo and the sample card in
# each ColorMode, a job of ten photo cards, and ImageMagick's fastest one-bit route on the same
# photo for comparison. Reports the median wall time of several runs and the peak resident
# memory. Run, not asserted.
#   bench/print_bench.sh [BUILD_DIR] [RUNS]     default build/ and 11 runs
# Needs python3 (to make the photo and time the runs) and /usr/bin/time (for the peak memory);
# ImageMagick's convert for the comparison when installed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${2:-11}
kt739=$build/tools/kt739
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -x $kt739 ]]; then
    echo "print_bench: $kt739 is not built" >&2
    exit 1
fi

# A photo-like full-card image: smooth shapes and shading with sensor-like noise, so that the
# PNG holds as much to decode as a real photo of that size.
python3 - "$work/photo.png" <<'PY'
import math, random, struct, sys, zlib
w, h = 648, 1027
rnd = random.Random(11)
rows = bytearray()
for y in range(h):
    rows.append(0)
    for x in range(w):
        X, Y = x * 360 / w, y * 450 / h
        t = Y / 450
        c = [200 - 40 * t, 212 - 35 * t, 228 - 25 * t]
        if ((X - 180) / 175) ** 2 + ((Y - 470) / 130) ** 2 < 1:
            c = [40, 52, 86]
        if ((X - 180) / 78) ** 2 + ((Y - 190) / 98) ** 2 < 1:
            c = [226, 180, 150]
        n = rnd.gauss(0, 6)
        rows += bytes(max(0, min(255, int(v + n + rnd.gauss(0, 3)))) for v in c)
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY

# ColorMode 2 is never taken from an application's settings, so each mode is the printer's
# stored setting.
for mode in 0 1 2 3; do
    printf '{"stored_settings": {"private": {"ColorMode": %d}}}\n' "$mode" >"$work/mode$mode.json"
done
ten=()
for _ in $(seq 10); do
    ten+=("$work/photo.png")
done

# Median wall seconds of a command over the runs, after two runs not counted.
median_seconds() {
    python3 - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
times = []
for i in range(runs + 2):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    if i >= 2:
        times.append(time.perf_counter() - start)
print("%.5f" % statistics.median(times))
PY
}

# The median over the runs of A's wall time over B's, the two run in turn so that both see the
# same machine.
median_ratio() {
    python3 - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs = int(sys.argv[1])
split = sys.argv.index("--vs")
a, b = sys.argv[2:split], sys.argv[split + 1:]
def wall(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
wall(a), wall(b)
print("%.3f" % statistics.median(wall(a) / wall(b) for _ in range(runs)))
PY
}

peak_kib() {
    /usr/bin/time -f '%M' -o "$work/m" "$@" >/dev/null 2>&1
    cat "$work/m"
}

report() {
    local name=$1
    shift
    printf '%-34s %8.1f ms %8.1f MiB\n' "$name" \
        "$(awk -v s="$(median_seconds "$@")" 'BEGIN {print s * 1000}')" \
        "$(awk -v k="$(peak_kib "$@")" 'BEGIN {print k / 1024}')"
}

echo "photo: $(stat -c %s "$work/photo.png") bytes, 648 x 1027; median of $runs runs"
printf '%-34s %11s %12s\n' "job" "wall" "peak RSS"
for mode in 0 1 2 3; do
    report "photo, ColorMode $mode" "$kt739" print "$work/photo.png" -o "$work/out.prn" \
        --printer-file "$work/mode$mode.json"
    report "sample card, ColorMode $mode" "$kt739" print "$root/examples/id-card.json" \
        -o "$work/out.prn" --printer-file "$work/mode$mode.json"
done
report "10 photo cards, ColorMode 3" "$kt739" print "${ten[@]}" -o "$work/out.prn"
if [[ -x /usr/bin/convert ]]; then
    magick=(/usr/bin/convert "$work/photo.png" -colorspace Gray -ordered-dither o8x8 -depth 1
        "GRAY:$work/out.raw")
    report "ImageMagick ordered dither" "${magick[@]}"
    echo "photo with the default settings over ImageMagick, run in turn: median ratio" \
        "$(median_ratio "$kt739" print "$work/photo.png" -o "$work/out.prn" --vs "${magick[@]}")"
fi
