#!/usr/bin/env bash
# An episode from a studio's film to a child's screen: lumetta-studio publishes a film made by
# ffmpeg's test source into a fresh content directory, lumetta-server serves it on a free
# 127.0.0.1 port, and the app (headless, through the driver) takes it in at its catalogue update,
# downloads it and plays it. The video on disk must be the one the catalogue describes for the
# profile's device class; then, when Xvfb is at hand, the real desktop player plays it on a
# virtual screen, and a screenshot of that screen shows the film.
# usage: published_road.sh LUMETTA SERVER STUDIO PLAYER SCREEN SCRIPT OUT_DIR
set -euo pipefail
lumetta=$1 server=$2 studio=$3 player=$4 screen=$5 script=$6 out=$7
id=studio_fresh
device=iPhone; [[ $screen == 1280x800 ]] && device=iPad

rm -rf "$out"
mkdir -p "$out/data"
fail() { echo "FAIL ($screen): $*"; for f in out.txt err.txt server.log player.txt; do [[ -f $out/$f ]] && { echo "--- $f"; cat "$out/$f"; }; done; exit 1; }

ffmpeg -hide_banner -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=10:duration=5" \
  -f lavfi -i "sine=frequency=440:duration=5" -c:v libx264 -preset ultrafast -c:a aac "$out/film.mkv"
"$studio" publish --content "$out/content" --id "$id" --video "$out/film.mkv" --title "Свежая серия" \
  --description "Только что из студии." --quiet >"$out/publish.txt" || fail "publish: $(cat "$out/publish.txt")"

source "$(dirname "$0")/serve.sh"
serve "$server" "$out/content" "$out"
[[ -n $url ]] || fail "the reference server did not start"

cd "$out"
set +e
"$lumetta" --headless --screen "$screen" --data "$out/data" --server "$url" --script "$script" >"$out/out.txt" 2>"$out/err.txt"
rc=$?
set -e
[[ $rc -eq 0 ]] || fail "lumetta exited with $rc"
! grep -q '^@ error' "$out/out.txt" || fail "the script reported an error"
grep -qF '"message":"Новых серий: 1. Добавить их в каталог?"' "$out/out.txt" || fail "the update did not offer the episode"
grep -qx "скачанo: $id" "$out/out.txt" || fail "the download did not end"
video=$out/data/$id.ru.mp4
grep -qx "проигрывание: $id.ru.mp4" "$out/out.txt" || fail "the film was not played"
grep -qx "@ video $video" "$out/out.txt" || fail "the player was not handed the film"

# The bytes on the device are those the catalogue describes for this device class.
read -r size sha pk < <(jq -r --arg id "$id" --arg d "$device" \
  '.[] | select(.id == $id and .device == $d) | "\(.size_bytes) \(.sha256) \(.pk)"' "$out/content/catalogue.json")
[[ $(stat -c %s "$video") == "$size" ]] || fail "the video is $(stat -c %s "$video") bytes, the catalogue says $size"
[[ $(sha256sum "$video" | cut -d' ' -f1) == "$sha" ]] || fail "the video's sha256 is not the catalogue's"
cmp -s "$video" "$out/content/episodes/$pk/video.mp4" || fail "the video is not the $device rendition"

# The real player on a virtual screen, when there is one to be had.
if command -v Xvfb >/dev/null && command -v import >/dev/null; then
  exec 5> >(cat >"$out/display.txt")
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [[ -s $out/display.txt ]] && break; sleep 0.05; done
  display=:$(head -n 1 "$out/display.txt")
  [[ $display != : ]] || fail "Xvfb gave no display"
  # In the checked build, the software GL driver mpv loads (and unloads) keeps a few hundred bytes
  # LeakSanitizer cannot even name; the player's own code is checked for leaks by sdl_MpvVideoTests.
  DISPLAY=$display ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$player" "$video" >"$out/player.txt" 2>&1 &
  player_pid=$!
  pids+=($player_pid)
  for _ in $(seq 1 200); do grep -q '^\[desktop\] playing ' "$out/player.txt" && break; sleep 0.05; done
  # The film runs five seconds; a second and a half in, its picture is on the screen.
  sleep 1.5
  DISPLAY=$display import -window root "$out/desktop.png"
  wait "$player_pid" || fail "the desktop player did not play the film to its end"
  grep -q '^played to its end$' "$out/player.txt" || fail "the desktop player did not say the film ended"
  # testsrc2 is bright colour bars; a player that showed nothing leaves the screen black.
  mean=$(convert "$out/desktop.png" -format '%[fx:mean]' info:)
  awk -v m="$mean" 'BEGIN { exit !(m > 0.15) }' || fail "the desktop shows no film (mean brightness $mean)"
else
  echo "note ($screen): Xvfb or ImageMagick's import is missing, so the desktop player is not tried (the test packages install both)"
fi
echo "ok ($screen): $device pk $pk, $size bytes"
