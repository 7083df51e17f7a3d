#!/usr/bin/env bash
# Desktop CPU benchmark under a private Xvfb: CPU time per second of wall time of lumetta on the
# animated home screen and with the settings window open, against a bare SDL window that
# redraws one full-screen picture at 60 fps and one that presents only on change. Each program
# runs $SECONDS_EACH seconds (default 10) after a warm-up, $RUNS times (default 3), the four
# programs in turn within each run; medians. $XVFB_DISPLAY picks the display number.
#   bench/desktop/run.sh        # uses the build in $LUMETTA_BUILD_DIR (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMETTA_BUILD_DIR:-$root/build}
seconds=${SECONDS_EACH:-10}
runs=${RUNS:-3}
cmake --build "$build" -j "${LUMETTA_JOBS:-$(nproc)}" --target bare_redraw lumetta lumetta-server >/dev/null
picture="$build/resources/1280x800/ru/main/fon.jpg"
[ -f "$picture" ] || picture=$(find "$build/resources" -name 'fon.jpg' | head -1)

display=${XVFB_DISPLAY:-}
if [ -z "$display" ]; then
  for n in $(seq 150 250); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
fi
[ -n "$display" ] || { echo "run.sh: no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# CPU seconds (user + system) a process has used, from /proc.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

# Runs a command, waits $2 seconds, optionally runs a setup function, then measures.
measure() {
  local warmup=$1 setup=$2; shift 2
  "$@" >"$work/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep "$warmup"
  [ -n "$setup" ] && "$setup" "$pid"
  local c0 c1 t0 t1
  c0=$(cpu_of "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_of "$pid"); t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.4f\n", (b - a) / (e - s) }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Opens the settings window by clicking the gear (content point 120, 180 of 1280 x 800).
open_settings() {
  local wid geometry
  wid=$(xdotool search --sync --pid "$1" 2>/dev/null | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local scale x y
  scale=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 1280; if (h / 800 < s) s = h / 800; print s }')
  x=$(awk -v w="$WIDTH" -v s="$scale" 'BEGIN { printf "%d", (w - 1280 * s) / 2 + 120 * s }')
  y=$(awk -v h="$HEIGHT" -v s="$scale" 'BEGIN { printf "%d", (h - 800 * s) / 2 + 180 * s }')
  xdotool mousemove --window "$wid" "$x" "$y" click 1
  sleep 2
}

# On a free port of the system's choosing; the server says which on its first line.
"$build/server/lumetta-server" --port 0 --bind 127.0.0.1 --content "$build/content" --db "$work/server.db" >"$work/server.log" 2>&1 &
pids+=("$!")
port=""
for _ in $(seq 1 100); do
  port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.log" | head -1 | sed 's/.*://' || true)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "run.sh: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
# A documents folder that already knows the server's episodes (the first start's update offers
# them in an alert, answered here headless), so the measured starts show the plain home screen;
# each measured run gets a fresh copy, so no run is the fourth start that asks for a rating.
printf 'wait 3100\nsettle\nwait 200\nalert 1\nsettle\nwait 3000\nsettle\nquit\n' >"$work/warm.txt"
"$build/src/lumetta" --headless --data "$work/seeded" --server "http://127.0.0.1:$port" --script "$work/warm.txt" >/dev/null 2>&1 || true
fresh_data() { rm -rf "$work/data"; cp -r "$work/seeded" "$work/data"; }
app=("$build/src/lumetta" --data "$work/data" --server "http://127.0.0.1:$port")

# Run by run, each program once in turn, so a stretch of load on the shared machine falls on
# all of them alike rather than on whichever program was being measured at that time.
names=(bare_every_frame bare_on_change home settings)
declare -A values results
for run in $(seq 1 "$runs"); do
  for name in "${names[@]}"; do
    case $name in
      bare_every_frame) v=$(measure 2 "" "$build/bench/desktop/bare_redraw" --picture "$picture" --every-frame) ;;
      bare_on_change) v=$(measure 2 "" "$build/bench/desktop/bare_redraw" --picture "$picture" --on-change) ;;
      home) fresh_data; v=$(measure 4 "" "${app[@]}") ;;
      settings) fresh_data; v=$(measure 4 open_settings "${app[@]}") ;;
    esac
    values[$name]="${values[$name]:-} $v"
    printf 'run %d %-18s CPU %.1f%% of a core\n' "$run" "$name" "$(awk -v v="$v" 'BEGIN { print v * 100 }')"
  done
done
echo
for name in "${names[@]}"; do
  # shellcheck disable=SC2086 # one value a word
  results[$name]=$(printf '%s\n' ${values[$name]} | median)
  printf '%-18s CPU %.1f%% of a core (runs:%s)\n' "$name" "$(awk -v v="${results[$name]}" 'BEGIN { print v * 100 }')" "${values[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
echo "home screen / bare every frame:     $(ratio "${results[home]}" "${results[bare_every_frame]}")  (goal <= 0.5)"
echo "settings window / bare every frame: $(ratio "${results[settings]}" "${results[bare_every_frame]}")  (goal <= 0.7)"
echo "home screen / bare on change:       $(ratio "${results[home]}" "${results[bare_on_change]}")"
