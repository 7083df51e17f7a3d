#!/usr/bin/env bash
# The episode road from the command line, against lumetta-server with the demo content:
#   road.sh LUMETTA LUMETTA_SERVER CONTENT_DIR SCREEN OUT_DIR
# A first start lets the update add the demo episodes and asks for one from its card; a second
# start watches it, makes it a favourite, finds it in My cartoons and deletes it. Where the
# download queue is not built yet, the video is put in place by a real download from the same
# server between the two starts, and the record marked as the queue would mark it.
set -euo pipefail
lumetta=$1 server=$2 content=$3 screen=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
id=violet_sneeze
rm -rf "$out"
mkdir -p "$out/data"

"$server" --port 0 --content "$content" --db "$out/server.db" >"$out/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 200); do grep -q '^lumetta-server on ' "$out/server.log" && break; sleep 0.05; done
base=$(sed -n 's|^lumetta-server on \(http://[^/]*\)/.*|\1|p' "$out/server.log")
[[ -n $base ]] || { echo "lumetta-server did not start"; cat "$out/server.log"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
expect() { grep -qF -- "$2" "$1" || fail "no line \"$2\" in $1"; }
run() {
  (cd "$out" && "$lumetta" --headless --screen "$screen" --data "$out/data" --server "$base" \
    --script "$here/$1.txt") >"$out/$1.out" 2>&1 || { cat "$out/$1.out"; fail "$1 exited with $?"; }
  cat "$out/$1.out"
  if grep -q '^@ error' "$out/$1.out"; then fail "$1 reported an error"; fi
}

run update
expect "$out/update.out" '"message":"Новых серий: 9. Добавить их в каталог?","title":"Новые мультфильмы!"'
expect "$out/update.out" 'pressed OK'
for f in "$id.ru.thumbnail.png" "$id.ru.screenshot.png"; do [[ -s $out/data/$f ]] || fail "no picture $f"; done
[[ $(jq 'length' "$out/data/lumetta.settings") == 15 ]] || fail "the library does not hold the 15 episodes"

video=$out/data/$id.ru.mp4
if [[ ! -s $video ]] || [[ $(jq --arg id "$id" '.[] | select(.id == $id) | .is_downloaded' "$out/data/lumetta.settings") != true ]]; then
  pk=$(jq -r --arg id "$id" '.[] | select(.id == $id) | .pk' "$out/data/lumetta.settings")
  echo "the queue left no video: fetching /lumetta/$pk/video/ into place"
  curl -fsS -o "$video" "$base/lumetta/$pk/video/"
  jq --arg id "$id" 'map(if .id == $id then .is_downloaded = true else . end)' "$out/data/lumetta.settings" \
    >"$out/library.json" && mv "$out/library.json" "$out/data/lumetta.settings"
fi

run watch
expect "$out/watch.out" "[Update] Новых мультфильмов пока нет."
expect "$out/watch.out" "проигрывание: $id.ru.mp4"
expect "$out/watch.out" "@ video $out/data/$id.ru.mp4"
expect "$out/watch.out" '"message":"Добавить этот мультфильм в избранное?","title":"Избранное"'
grep -F "@ dump" "$out/watch.out" | grep -F "\"name\":\"$id#1\"" | grep -qF '"alpha":1' || fail "no heart over the favourite"
expect "$out/watch.out" "$id.ru.mp4 успешно удален"
[[ ! -e $video ]] || fail "the video is still there"
for f in "$id.ru.thumbnail.png" "$id.ru.screenshot.png"; do [[ -s $out/data/$f ]] || fail "picture $f went with the video"; done
[[ $(jq --arg id "$id" '.[] | select(.id == $id) | [.is_downloaded, .is_favourite] | any' "$out/data/lumetta.settings") == false ]] \
  || fail "the record still says downloaded or favourite"
for shot in cartoons-empty cartoons-episode cartoons-favourite cartoons-deleted; do
  [[ -s $out/$shot.png ]] || fail "no screenshot $shot"
done
echo "road done on $screen"
