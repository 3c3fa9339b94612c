#!/usr/bin/env bash
# Times whole `kt739 print` jobs of many cards, each with a photo of its own, on one processor
# and on eight (taskset -c 0 against taskset -c 0-7), and checks that both give the printer the
# same bytes. Jobs: 1,000 photos given as inputs (a card each, 640 x 480 PNG), and 1,000 id
# cards of one layout file, each with its own JPEG photo, a name and a number. Reports the
# median wall time of each, and the median of the runs' ratios, the two run in turn so that
# both see the same machine. Run, not asserted.
#   bench/cores_bench.sh [BUILD_DIR] [RUNS] [CARDS]     default build/, 3 runs, 1000 cards
# Needs python3 (to time the runs), taskset, and the benchmark's photo_files program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
cards=${3:-1000}
kt739=$build/tools/kt739
photos=$build/bench/photo_files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$kt739" "$photos"; do
    if [[ ! -x $program ]]; then
        echo "cores_bench: $program is not built" >&2
        exit 1
    fi
done
if (($(nproc) < 8)); then
    echo "cores_bench: this process may use $(nproc) processors; the 0-7 runs get fewer than 8" >&2
fi

"$photos" "$work" "$cards" png
"$photos" "$work" "$cards" jpeg
inputs=()
for ((i = 0; i < cards; ++i)); do
    inputs+=("$work/photo-$i.png")
done
python3 - "$work/cards.json" "$cards" <<'PY'
import json, sys
path, count = sys.argv[1], int(sys.argv[2])
cards = []
for i in range(count):
    cards.append({"elements": [
        {"type": "rect", "x": 0, "y": 0, "width": 54, "height": 14, "fill": "#1f3f8f"},
        {"type": "text", "text": "STAFF", "x": 4, "y": 4, "size": 11, "bold": True,
         "color": "#ffffff"},
        {"type": "image", "src": "photo-%d.jpg" % i, "x": 6, "y": 18, "width": 42,
         "height": 31.5, "fit": "cover"},
        {"type": "text", "text": "Person %d" % i, "x": 0, "y": 55, "width": 54,
         "align": "center", "size": 12, "bold": True},
        {"type": "text", "text": "No. %06d" % i, "x": 6, "y": 64, "size": 8},
    ]})
json.dump({"cards": cards}, open(path, "w"))
PY

# Median wall seconds of the one-processor and eight-processor runs, and of their ratios.
compare() {
    python3 - "$runs" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
def wall(cores):
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", cores] + command, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
one, eight = [], []
for _ in range(runs):
    one.append(wall("0"))
    eight.append(wall("0-7"))
print("%9.2f s %9.2f s %8.2fx" % (statistics.median(one), statistics.median(eight),
                                  statistics.median(a / b for a, b in zip(one, eight))))
PY
}

same_bytes() {
    taskset -c 0 "$@" -o "$work/one.prn" 2>/dev/null
    taskset -c 0-7 "$@" -o "$work/eight.prn" 2>/dev/null
    cmp -s "$work/one.prn" "$work/eight.prn" && echo same || echo DIFFERENT
}

echo "$cards cards, each its own photo; median of $runs runs in turn"
printf '%-30s %11s %11s %9s %6s\n' "job" "1 core" "8 cores" "ratio" "bytes"
printf '%-30s %s %s\n' "photos as inputs (PNG)" \
    "$(compare "$kt739" print "${inputs[@]}" -o "$work/out.prn")" \
    "$(same_bytes "$kt739" print "${inputs[@]}")"
printf '%-30s %s %s\n' "id cards of a layout (JPEG)" \
    "$(compare "$kt739" print "$work/cards.json" -o "$work/out.prn")" \
    "$(same_bytes "$kt739" print "$work/cards.json")"
