#!/usr/bin/env bash
# The download road as a user meets it, through the driver, against the reference server on a
# free 127.0.0.1 port with its videos throttled so that the waiting face shows; then the video
# on disk is compared with the server's file.
# usage: download_road.sh LUMETTA SERVER CONTENT_DIR SCREEN SCRIPT OUT_DIR
set -euo pipefail
lumetta=$1 server=$2 content=$3 screen=$4 script=$5 out=$6

rm -rf "$out"
mkdir -p "$out/data"
"$server" --port 0 --bind 127.0.0.1 --content "$content" --db "$out/server.db" --rate 15000 >"$out/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 1 200); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$out/server.log" | head -n 1 || true)
  [ -n "$url" ] && break
  sleep 0.05
done
if [ -z "$url" ]; then echo "the reference server did not start:"; cat "$out/server.log"; exit 1; fi

cd "$out"
set +e
"$lumetta" --headless --screen "$screen" --data "$out/data" --server "$url" --script "$script" >"$out/out.txt" 2>"$out/err.txt"
rc=$?
set -e
fail() { echo "FAIL ($screen): $1"; echo "--- output"; cat "$out/out.txt"; echo "--- stderr"; cat "$out/err.txt"; exit 1; }
# The short settle that lets the waiting face be seen is the one error expected (exit code 1).
errors=$(grep '^@ error' "$out/out.txt" | grep -v '^@ error settle: 1 transfers still in flight' || true)
[ -z "$errors" ] || fail "the script reported an error: $errors"
[ "$rc" -eq 0 ] || [ "$rc" -eq 1 ] || fail "lumetta exited with $rc"
grep -q '^pressed: download$' "$out/out.txt" || fail "the card's download button was not pressed"
grep -q '^начало скачивания: violet_sneeze$' "$out/out.txt" || fail "the download did not start"
grep -q '^@ dump .*"name":"downloading"' "$out/out.txt" || fail "no waiting face while the video arrived"
grep -q '^скачанo: violet_sneeze$' "$out/out.txt" || fail "the download did not end"
grep -q '^@ dump .*"name":"watch"' "$out/out.txt" || fail "the card did not turn to watch"
video="data/violet_sneeze.ru.mp4"
[ -s "$video" ] || fail "no video file"
cmp -s "$video" "$content/episodes/107/video.mp4" || cmp -s "$video" "$content/episodes/207/video.mp4" ||
  fail "the video on disk is not the server's file"
ls data/*.part >/dev/null 2>&1 && fail "a .part file was left"
for shot in waiting.png watch.png; do [ -s "$shot" ] || fail "no screenshot $shot"; done
echo "ok ($screen)"
