#!/usr/bin/env bash
# A driver scenario against the reference server on a free 127.0.0.1 port, behaving as on a
# device (so the ad network is asked), then half an hour of virtual time in which the
# cross-promotion banner must come out at least once: four decisions a minute, each 1 in 5
# while it is away, so all 120 miss about once in 10^11 runs. The documents folder is given as
# a relative path, which every lookup (the More games pictures among them) must find the same.
# usage: run_with_server.sh LUMETTA SERVER CONTENT_DIR SCREEN SCRIPT OUT_DIR
set -euo pipefail
lumetta=$1 server=$2 content=$3 screen=$4 script=$5 out=$6

rm -rf "$out"
mkdir -p "$out/data"
"$server" --port 0 --bind 127.0.0.1 --content "$content" --db "$out/server.db" >"$out/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 1 200); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$out/server.log" | head -n 1 || true)
  [ -n "$url" ] && break
  sleep 0.05
done
if [ -z "$url" ]; then echo "the reference server did not start:"; cat "$out/server.log"; exit 1; fi

{
  cat "$script"
  for _ in $(seq 1 180); do echo "wait 10000"; echo "dump reklama"; done
  echo "quit"
} >"$out/script.txt"

cd "$out"
set +e
"$lumetta" --headless --device --screen "$screen" --data data --server "$url" --script "$out/script.txt" >"$out/out.txt" 2>"$out/err.txt"
rc=$?
set -e
fail() { echo "FAIL ($screen): $1"; echo "--- output"; cat "$out/out.txt"; echo "--- stderr"; cat "$out/err.txt"; exit 1; }
# A look for the banner while it is away is the one error expected (and it makes the exit code 1).
errors=$(grep '^@ error' "$out/out.txt" | grep -v '^@ error dump: no object named "reklama"$' || true)
[ -z "$errors" ] || fail "the script reported an error: $errors"
[ "$rc" -eq 0 ] || [ "$rc" -eq 1 ] || fail "lumetta exited with $rc"
grep -q '^@ service ads.init .*"childDirected":true' "$out/out.txt" || fail "no child-directed ad library start"
grep -q '^@ service ads.show .*"adType":"banner".*"childDirected":true' "$out/out.txt" || fail "no child-directed banner"
grep -q '^загрузили интернет рекламу$' "$out/out.txt" || fail "the cross-promotion list was not taken from the server"
grep -q '^@ dump .*"name":"reklama"' "$out/out.txt" || fail "the cross-promotion banner never came out"
for shot in home.png moregames.png back-home.png; do [ -s "$shot" ] || fail "no screenshot $shot"; done

if [ "$screen" = "1280x800" ]; then
  grep -q '^Успешно загрузили список moregames$' "$out/out.txt" || fail "More games did not fetch its list"
  grep -q '^\[MoreGames\] Настройки успешно сохранены$' "$out/out.txt" || fail "More games did not save its list"
  [ "$(grep -c '^Успешно загрузили изобрашение$' "$out/out.txt")" -eq 4 ] || fail "not four pictures"
  for i in 1 2 3 4; do [ -s "data/moregames.$i.png" ] || fail "no picture moregames.$i.png"; done
  grep -q '^pressed: back_button-m$' "$out/out.txt" || fail "the back button was not pressed"
else
  grep -q '\[MoreGames\]' "$out/out.txt" && fail "the phone's games sign opened More games"
fi
echo "ok ($screen)"
