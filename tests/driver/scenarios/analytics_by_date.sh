#!/usr/bin/env bash
# Usage: analytics_by_date.sh LUMETTA SERVER CONTENT OUT_DIR SCREEN
# Starts the reference server on a free loopback port, runs the app on a documents directory
# that holds counts of 2014-2-24 (the headless calendar's first day), and checks that they
# are sent only after the script's `date` and `resume`, and cleared by the server's answer.
set -euo pipefail
lumetta=$1 server=$2 content=$3 out=$4 screen=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out" && mkdir -p "$out/data"
echo '[]' > "$out/data/lumetta.settings"
echo '{"2014-2-24": {"Share to vk": 3}}' > "$out/data/analytics.dat"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --port "$port" --content "$content" --db "$out/server.db" >"$out/server.log" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; wait $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

"$lumetta" --headless --screen "$screen" --data "$out/data" --server "http://127.0.0.1:$port" \
  --script "$here/analytics_by_date.txt" >"$out/run.log" 2>&1 || { cat "$out/run.log"; exit 1; }
cat "$out/run.log"

if [ "$(grep -c '^\[postAnalytics\] Data is cleaned!$' "$out/run.log")" != 1 ]; then
  echo "FAIL: expected one post answered 2xx" >&2; exit 1
fi
stored=$(tr -d ' \n' < "$out/data/analytics.dat")
if [ "$stored" != "{}" ]; then
  echo "FAIL: analytics.dat should be empty after the post, is: $stored" >&2; exit 1
fi
# Two earlier days at the start: one post a day, the second started from the first one's
# answer, through the real client.
mkdir -p "$out/data2"
echo '[]' > "$out/data2/lumetta.settings"
echo '{"2014-2-20": {"Share to fb": 1}, "2014-2-21": {"Share to vk": 2}, "2014-2-24": {"Share to vk": 5}}' > "$out/data2/analytics.dat"
printf 'wait 1100\nsettle\nwait 100\nsettle\n' > "$out/at_start.txt"
"$lumetta" --headless --screen "$screen" --data "$out/data2" --server "http://127.0.0.1:$port" \
  --script "$out/at_start.txt" >"$out/run2.log" 2>&1 || { cat "$out/run2.log"; exit 1; }
cat "$out/run2.log"
if [ "$(grep -c '^\[postAnalytics\] Data is cleaned!$' "$out/run2.log")" != 2 ]; then
  echo "FAIL: expected two posts answered 2xx, one per earlier day" >&2; exit 1
fi
stored=$(tr -d ' \n' < "$out/data2/analytics.dat")
if [ "$stored" != '{"2014-2-24":{"Sharetovk":5}}' ]; then
  echo "FAIL: only today's counts should stay, found: $stored" >&2; exit 1
fi
echo "ok"
