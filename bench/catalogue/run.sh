#!/usr/bin/env bash
# The catalogue screen of the desktop app with a library of 2,000 episodes against the same
# screen with 15 (the fair baseline: the same app, screen and gestures, only the library grows),
# under a private Xvfb: the peak resident memory of the whole run (start, home screen,
# catalogue, scrolling), and the work time of every frame presented while the upper strip is
# dragged back and forth by the mouse (LUMETTA_FRAME_LOG). Goals: peak memory within 1.5x of the
# baseline; frames under 16.7 ms at the 99th percentile. $RUNS runs of each (default 3), medians.
#   bench/catalogue/run.sh        # uses the build in $LUMETTA_BUILD_DIR (default build/)
# DISPLAY_NUMBER and PORT pick the Xvfb display and the local catalogue server's port
# (default: the first free display from 150, a random port).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMETTA_BUILD_DIR:-$root/build}
runs=${RUNS:-3}
cmake --build "$build" -j "${LUMETTA_JOBS:-4}" --target lumetta >/dev/null
app="$build/src/lumetta"

display=${DISPLAY_NUMBER:-}
if [ -z "$display" ]; then
  for n in $(seq 150 250); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
fi
[ -n "$display" ] || { echo "run.sh: no free X display number" >&2; exit 1; }
port=${PORT:-$((20000 + RANDOM % 10000))}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# A catalogue with nothing new, so the update at start shows no alert over the screen.
mkdir -p "$work/www/lumetta"
printf '[]' >"$work/www/lumetta/index.html"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done
server="http://127.0.0.1:$port"

# The seeded library of a first start, then grown to N episodes, each with a thumbnail file
# of its own (copies of the seeded ones) and a description of a few sentences.
printf 'wait 1500\nquit\n' >"$work/seed.txt"
"$app" --headless --data "$work/seed" --server "$server" --script "$work/seed.txt" >/dev/null 2>&1
make_library() {
  rm -rf "$2"
  cp -r "$work/seed" "$2"
  python3 - "$2" "$1" <<'EOF'
import json, shutil, sys
folder, count = sys.argv[1], int(sys.argv[2])
path = folder + "/lumetta.settings"
records = json.load(open(path))
seeded = list(records)
for i in range(count - len(seeded)):
    r = dict(seeded[i % len(seeded)])
    r["id"] = "episode_%d" % i
    r["pk"] = 1000 + i
    for kind in ("thumbnail", "screenshot"):
        name = "%s.ru.%s.png" % (r["id"], kind)
        shutil.copyfile(folder + "/" + seeded[i % len(seeded)][kind], folder + "/" + name)
        r[kind] = name
    r["video"] = {"file": r["id"] + ".ru.mp4"}
    r["is_new"] = i % 3 == 0
    records.append(r)
json.dump(records, open(path, "w"), ensure_ascii=False)
EOF
}

# Where the home screen's catalogue area is, in content units (the window shows them 1:1).
printf 'wait 1500\ndump store\nquit\n' >"$work/where.txt"
read -r store_x store_y < <("$app" --headless --data "$work/seed" --server "$server" --script "$work/where.txt" 2>/dev/null |
  grep '^@ dump' | python3 -c '
import json, sys
b = json.loads(sys.stdin.readline()[len("@ dump "):])["bounds"]
print(int((b["xMin"] + b["xMax"]) / 2), int((b["yMin"] + b["yMax"]) / 2))')

percentile() { sort -g | awk -v p="$1" '{ v[NR] = $1 } END { i = int(NR * p / 100 + 0.999); if (i < 1) i = 1; print v[i] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run: start, open the catalogue by mouse, drag the upper strip across and back six times.
# Prints "peak_kb p99_ms max_ms frames".
one_run() {
  local data=$1 log="$work/frames.log"
  rm -f "$log"
  LUMETTA_FRAME_LOG="$log" "$app" --data "$data" --server "$server" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2.5
  local wid=""
  for _ in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  xdotool mousemove --window "$wid" "$store_x" "$store_y" click 1
  sleep 2
  local before
  before=$(wc -l <"$log")
  for _ in 1 2 3 4 5 6; do
    xdotool mousemove --window "$wid" 1050 290 mousedown 1
    for x in $(seq 1050 -25 100); do xdotool mousemove --window "$wid" "$x" 290; sleep 0.008; done
    xdotool mouseup 1
    xdotool mousemove --window "$wid" 100 290 mousedown 1
    for x in $(seq 100 25 1050); do xdotool mousemove --window "$wid" "$x" 290; sleep 0.008; done
    xdotool mouseup 1
  done
  sleep 0.5
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local frames
  frames=$(tail -n +"$((before + 1))" "$log")
  printf '%s %s %s %s\n' "$peak" "$(printf '%s\n' "$frames" | percentile 99)" \
    "$(printf '%s\n' "$frames" | sort -g | tail -1)" "$(printf '%s\n' "$frames" | grep -c .)"
}

declare -A peak p99 worst count
for episodes in 15 2000; do
  make_library "$episodes" "$work/library-$episodes"
  peaks=() p99s=() worsts=() counts=()
  for _ in $(seq 1 "$runs"); do
    rm -rf "$work/data"
    cp -r "$work/library-$episodes" "$work/data"
    read -r k p w c < <(one_run "$work/data")
    peaks+=("$k") p99s+=("$p") worsts+=("$w") counts+=("$c")
  done
  peak[$episodes]=$(printf '%s\n' "${peaks[@]}" | median)
  p99[$episodes]=$(printf '%s\n' "${p99s[@]}" | median)
  worst[$episodes]=$(printf '%s\n' "${worsts[@]}" | median)
  count[$episodes]=$(printf '%s\n' "${counts[@]}" | median)
  printf '%5s episodes: peak %.1f MB (runs: %s kB), scrolling frames p99 %.2f ms, worst %.2f ms, %s frames\n' \
    "$episodes" "$(awk -v k="${peak[$episodes]}" 'BEGIN { print k / 1024 }')" "${peaks[*]}" "${p99[$episodes]}" \
    "${worst[$episodes]}" "${count[$episodes]}"
done
echo "peak memory, 2000 episodes / 15 episodes: $(awk -v a="${peak[2000]}" -v b="${peak[15]}" 'BEGIN { printf "%.2f", a / b }')  (goal <= 1.5)"
echo "scrolling frames at p99, 2000 episodes: ${p99[2000]} ms (goal < 16.7); 15 episodes: ${p99[15]} ms"
