#!/usr/bin/env bash
# What the display costs as a user runs it: the staged player plays the demo playlist
# under a virtual X server with software OpenGL (llvmpipe), window 745 x 326, and this
# prints for each case the player process's CPU time per second of playback (from
# /proc/PID/stat) and the times from the start of a frame step (Render) to the frame
# on the screen, p50 and p99 (from the player's opt-in frame log, ZELVARO_FRAME_LOG).
# The host alone (--no-vis) is measured in the same run, so the display's own share is
# the difference.
#
#   bench/e2e/e2e_bench.sh [--warmup N] [--seconds N] [--repeat N] [--case CASE]...
#                          [--msg ZELVARO_MSG] STAGE...
#
# STAGE is a staged player folder (build/stage). Several stages (say, before and after a
# change) are measured in turns, case by case, so that load from other programs falls on
# all of them alike. Cases:
#   host-only   --no-vis
#   lyrics      lyrics highlighted and scrolling smoothly, no cube field (the first
#               song gets lyrics of a line every two seconds, so that they scroll in
#               the small window: about 18 pixels a second)
#   field-18    the same with the cube field at radius 18
#   paused      the cube field at radius 18, the song paused, no input
# --case picks cases to run (all four without it).
# With --repeat N each stage and case runs N times in turns, and the medians follow.
# Measuring starts --warmup seconds (default 12) into the first song, when its lyrics
# have begun to scroll, and lasts --seconds (default 10). "frames/s" counts the frames
# that reached the screen; "compose" is the time from the end of drawing the scene to
# the frame on the screen (the window's composition and buffer swap).
set -euo pipefail

warmup=12
seconds=10
repeat=1
msg=""
cases=()
stages=()
while [ $# -gt 0 ]; do
    case "$1" in
    --warmup) warmup=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --msg) msg=$2; shift 2 ;;
    --case)
        case "$2" in
        host-only | lyrics | field-18 | paused) cases+=("$2") ;;
        *) echo "unknown case $2 (host-only, lyrics, field-18, paused)" >&2; exit 2 ;;
        esac
        shift 2 ;;
    -h | --help) sed -n '2,27p' "$0"; exit 0 ;;
    *) stages+=("$(cd "$1" && pwd)"); shift ;;
    esac
done
if [ ${#stages[@]} -eq 0 ]; then
    echo "usage: $0 [--warmup N] [--seconds N] [--repeat N] [--case CASE]..." \
        "[--msg ZELVARO_MSG] STAGE..." >&2
    exit 2
fi
if [ -z "$msg" ]; then
    msg=$(dirname "${stages[0]}")/tools/msg/zelvaro-msg
fi
if [ ${#cases[@]} -eq 0 ]; then
    cases=(host-only lyrics field-18 paused)
fi
for stage in "${stages[@]}"; do
    if [ ! -x "$stage/zelvaro" ] || [ ! -f "$stage/demo/demo.m3u" ]; then
        echo "$stage is not a staged player with the demo (build its targets zelvaro," \
            "vis_Zelvaro and zelvaro_demo)" >&2
        exit 2
    fi
done
if [ ! -x "$msg" ]; then
    echo "zelvaro-msg not found at $msg (needed to pause the song; give --msg)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/zelvaro-e2e-XXXXXX)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# One X server for every run.
display_number=$((100 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display_number" ] && break
    sleep 0.1
done
export LIBGL_ALWAYS_SOFTWARE=1
export ZELVARO_AUDIO_SINK=fakesink
export QT_QPA_PLATFORM=xcb
clock_ticks=$(getconf CLK_TCK)

monotonic_us() {  # the clock of the frame log
    python3 -c 'import time; print(int(time.monotonic() * 1e6))'
}

cpu_ticks() {  # utime + stime of a process
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# run STAGE CASE LABEL -> prints one result line
run_case() {
    local stage=$1 case=$2 label=$3
    local dir="$work/run"
    rm -rf "$dir"
    mkdir -p "$dir/player" "$dir/rt"
    chmod 700 "$dir/rt"
    for part in zelvaro lib Plugins demo; do
        cp -a "$stage/$part" "$dir/player/"
    done
    rm -f "$dir/player/Plugins/Zelvaro/ZelvaroAgent" "$dir/player/Plugins/Zelvaro/Settings.ini"
    local lyrics="$dir/player/Plugins/Zelvaro/lyrics/Zelvaro Demo Band - Paper Lanterns.lrc"
    for i in $(seq 0 19); do
        printf '[00:%02d.00]Line %d of the lantern song, drawn and scrolled\n' $((i * 2)) "$i"
    done >"$lyrics"
    local field=1
    [ "$case" = lyrics ] && field=0
    printf '[Lyrics]\nSearchInternet=0\n[Display]\nShowVisualization=%s\n[Visualization]\nVisRadius=18\n' \
        "$field" >"$dir/player/Plugins/Zelvaro/Settings.ini"
    local args=()
    [ "$case" = host-only ] && args+=(--no-vis)
    export ZELVARO_RUNTIME_DIR="$dir/rt" XDG_RUNTIME_DIR="$dir/rt"
    export ZELVARO_REGISTRY="$dir/reg.ini" ZELVARO_FRAME_LOG="$dir/frames.log"
    "$dir/player/zelvaro" "${args[@]}" "$dir/player/demo/demo.m3u" >"$dir/out.log" 2>&1 &
    local pid=$!
    if [ "$case" = paused ]; then
        sleep $((warmup - 1))
        # WM_COMMAND (0x111) with the player's pause command.
        "$msg" send "Winamp v1.x" 273 40046 0 >/dev/null
        sleep 1
    else
        sleep "$warmup"
    fi
    local t0 c0 t1 c1
    t0=$(monotonic_us)
    c0=$(cpu_ticks "$pid")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid")
    t1=$(monotonic_us)
    kill -TERM "$pid"
    wait "$pid" || true
    python3 - "$dir/frames.log" "$t0" "$t1" "$c0" "$c1" "$clock_ticks" "$label" "$case" <<'EOF'
import sys, time
log, t0, t1, c0, c1, hz, label, case = sys.argv[1:]
wall = (int(t1) - int(t0)) / 1e6
cpu = (int(c1) - int(c0)) / int(hz) / wall * 100
frames = []
try:
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4:
                frames.append([int(p) for p in parts])
except FileNotFoundError:
    pass
def pct(values, q):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]
total = draw = compose = []
rate = 0.0
if frames:
    shown = [f for f in frames if int(t0) <= f[3] < int(t1)]
    total = [(f[3] - f[0]) / 1000 for f in shown if f[0] > 0]
    draw = [(f[3] - f[1]) / 1000 for f in shown]
    compose = [(f[3] - f[2]) / 1000 for f in shown]
    rate = len(shown) / wall
print(f"{label:<8} {case:<10} cpu {cpu:6.1f} %   frames/s {rate:6.1f}   "
      f"render->screen p50 {pct(total, .5):6.2f} p99 {pct(total, .99):6.2f} ms   "
      f"paint->screen p50 {pct(draw, .5):6.2f} p99 {pct(draw, .99):6.2f} ms   "
      f"compose p50 {pct(compose, .5):6.2f} ms")
EOF
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $seconds s per case"
for i in "${!stages[@]}"; do
    echo "stage $((i + 1)): ${stages[$i]}"
done
for r in $(seq "$repeat"); do
    for case in "${cases[@]}"; do
        for i in "${!stages[@]}"; do
            run_case "${stages[$i]}" "$case" "stage $((i + 1))" | tee -a "$work/results"
        done
    done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$repeat" -gt 1 ]; then
    # One round can be far off on a shared machine: the median of the rounds.
    echo "median of $repeat rounds:"
    python3 - "$work/results" <<'EOF'
import re, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    m = re.match(r"(stage \d+)\s+(\S+)\s+cpu\s+(\S+) %\s+frames/s\s+(\S+)\s+"
                 r"render->screen p50\s+(\S+) p99\s+(\S+) ms", line)
    if m:
        rows.setdefault((m[2], m[1]), []).append([float(v) for v in m.groups()[2:]])
for (case, label), runs in rows.items():
    cpu, rate, p50, p99 = (statistics.median(col) for col in zip(*runs))
    print(f"{label:<8} {case:<10} cpu {cpu:6.1f} %   frames/s {rate:6.1f}   "
          f"render->screen p50 {p50:6.2f} p99 {p99:6.2f} ms")
EOF
fi
