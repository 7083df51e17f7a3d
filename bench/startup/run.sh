#!/usr/bin/env bash
# Startup benchmark under a private Xvfb: exec to the first presented frame showing the splash,
# bare SDL windows showing the same picture against lumetta, in turn, 11 runs each (or $RUNS),
# medians and their ratios. $XVFB_DISPLAY picks the display number.
#   bench/startup/run.sh            # builds into $LUMETTA_BUILD_DIR (default build/) first
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMETTA_BUILD_DIR:-$root/build}
runs=${RUNS:-11}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${LUMETTA_JOBS:-$(nproc)}" --target bench_startup bare_sdl_window lumetta >/dev/null

# A free display number: no lock file and no socket.
display=${XVFB_DISPLAY:-}
if [ -z "$display" ]; then
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
fi
[ -n "$display" ] || { echo "run.sh: no free X display number" >&2; exit 1; }

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
data=$(mktemp -d)
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$data"; }
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "run.sh: Xvfb did not start on :$display" >&2; exit 1; }

# The app runs against no server (an unused local port), each start on a fresh copy of a
# documents folder that one earlier start has seeded, so the numbers depend neither on the
# network nor on what an earlier run saved.
printf 'wait 1100\nquit\n' >"$data/start.txt"
"$build/src/lumetta" --headless --data "$data/seeded" --server http://127.0.0.1:9 --script "$data/start.txt" >/dev/null 2>&1 || true
DISPLAY=":$display" "$build/bench/startup/bench_startup" --runs "$runs" \
  --bare "$build/bench/startup/bare_sdl_window" --app "$build/src/lumetta" \
  --picture "$build/resources/1280x800/ru/splash.jpg" --data-template "$data/seeded" \
  -- --server http://127.0.0.1:9
