#!/usr/bin/env bash
# One profile end to end: the reference server and the networks' stand-in on free loopback
# ports, a driver run that registers the device, shares an episode to VK and Facebook and shows
# a pushed message, then three more starts of which the last brings the rating prompt.
#   run_share.sh LUMETTA SERVER NETWORKS CONTENT SCREEN SCRIPT OUT_DIR
set -euo pipefail
lumetta=$1 server=$2 networks=$3 content=$4 screen=$5 script=$6 out=$7
rm -rf "$out"
mkdir -p "$out/data"
cd "$out"

# The servers are started inside $(...), a subshell whose variables the script never sees:
# their ids go into files, so that the cleanup finds them.
cleanup() {
  for f in "$out"/*.pid; do
    [ -e "$f" ] || continue
    kill "$(cat "$f")" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Starts a program that prints its address on its first line; echoes the port.
start_listening() {
  local log=$1; shift
  "$@" > "$log" 2>&1 &
  echo $! > "$out/$log.pid"
  for _ in $(seq 1 100); do
    local port
    port=$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1 | sed 's/.*://')
    if [ -n "$port" ]; then echo "$port"; return 0; fi
    sleep 0.05
  done
  echo "no address from $*" >&2
  cat "$log" >&2
  return 1
}

server_port=$(start_listening server.log "$server" --port 0 --content "$content" --db "$out/server.db")
networks_port=$(start_listening networks.log "$networks" --port 0)
server_url=http://127.0.0.1:$server_port
networks_url=http://127.0.0.1:$networks_port

run() {
  "$lumetta" --headless --device --screen "$screen" --data "$out/data" --server "$server_url" \
    --push "$server_url" --networks "$networks_url" --script "$1"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

run "$script" > share.out 2>&1 || { cat share.out; fail "the share run exited with $?"; }
cat share.out
expect() { grep -qF -- "$1" share.out || fail "no line with: $1"; }
expect '[registerDevice] успешно зарегистрирован: {"device":"Headless","id":1,'
expect '@ webview '"$networks_url"'/vk/oauth/authorize?client_id='
expect 'RESPONSE: {"response":{"post_id":1}}'
expect '@ service facebook.request {"method":"POST"'
expect '@ alert {"buttons":["OK"],"message":"Новая серия уже в каталоге!","title":"Внимание!"}'
grep -q '@ error' share.out && fail "the script reported an error"
token=$(grep -o '"token":"[0-9a-f]*"' "$script" | head -1 | sed 's/.*:"//; s/"//')
grep -qF "$token" share.out && fail "the whole device token reached the output"
grep -qE 'access_token=[0-9a-f]{8}' share.out && fail "an access token reached the output"
# Tokens, sessions and keys are long hex or alphanumeric runs; no output of the run holds one.
for log in share.out networks.log server.log; do
  grep -qE '[0-9a-fA-F]{40,}' "$log" && fail "a token-like run of hex digits in $log"
done
grep -qF "LumettaDemoPushKey0123456789abcd" share.out && fail "the push application key reached the output"
for f in png; do [ -s vk-window.$f ] && [ -s fb-window.$f ] && [ -s push.$f ] || fail "a screenshot is missing"; done

vk_posts=$(curl -s "$networks_url/vk/posts")
fb_posts=$(curl -s "$networks_url/facebook/posts")
echo "VK: $vk_posts"
echo "Facebook: $fb_posts"
grep -qF '"attachment":"https://play.google.com/store/apps/details?id=com.quillaby.lumetta"' <<<"$vk_posts" || fail "no VK post"
grep -qF '"message":"Классный мультик"' <<<"$fb_posts" || fail "no Facebook post"

# Starts two to four: the prompt comes at the fourth.
printf 'wait 1100\nquit\n' > start.txt
for n in 2 3 4; do
  run start.txt > start$n.out 2>&1 || fail "start $n exited with $?"
  if grep -qF '"title":"Нравится «Люметта»?"' start$n.out; then
    [ "$n" = 4 ] || fail "the rating prompt came at start $n"
  else
    [ "$n" != 4 ] || fail "no rating prompt at the fourth start"
  fi
done
echo "PASS $screen"
