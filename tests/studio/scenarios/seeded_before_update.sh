#!/usr/bin/env bash
# The demo content serves the six seeded episodes under the app's built-in keys 1-6, so a fresh
# install can download one before its first update: on each profile, against lumetta-server on
# the demo content, the first seeded episode is downloaded from its card at once, and the video
# on disk is the demo's episodes/1/video.mp4.
# usage: seeded_before_update.sh LUMETTA SERVER CONTENT_DIR SCREEN SCRIPT OUT_DIR
set -euo pipefail
lumetta=$1 server=$2 content=$3 screen=$4 script=$5 out=$6
rm -rf "$out"
mkdir -p "$out/data"
fail() { echo "FAIL ($screen): $*"; for f in out.txt err.txt server.log; do echo "--- $f"; cat "$out/$f"; done; exit 1; }

source "$(dirname "$0")/serve.sh"
serve "$server" "$content" "$out"
[[ -n $url ]] || fail "the reference server did not start"

cd "$out"
"$lumetta" --headless --screen "$screen" --data "$out/data" --server "$url" --script "$script" >"$out/out.txt" 2>"$out/err.txt" \
  || fail "lumetta exited with $?"
grep -qx "скачанo: laboratory_day" "$out/out.txt" || fail "the seeded episode was not downloaded"
cmp -s "$out/data/laboratory_day.ru.mp4" "$content/episodes/1/video.mp4" || fail "the video is not the demo's episodes/1"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
grep -q '^GET /lumetta/1/video/ 200 ' "$out/server.log" || fail "the video was not asked for under the built-in key 1"
echo "ok ($screen)"
