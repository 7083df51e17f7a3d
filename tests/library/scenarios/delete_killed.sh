#!/usr/bin/env bash
# A deletion killed at each of its steps: the documents folder of a downloaded (and favourite)
# episode, its deletion through the driver once only counted, to learn which calls change the
# library file or the film (rename, unlink, remove), then once killed at each of those calls in
# turn, each time followed by a fresh start. After every restart the library must be whole and
# consistent: every episode it marks downloaded has its film.
#   delete_killed.sh LUMETTA KILL_AT_CALL_LIBRARY SCREEN OUT_DIR
set -euo pipefail
lumetta=$1 shim=$2 screen=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
id=laboratory_day
video=$id.ru.mp4
rm -rf "$out"
mkdir -p "$out/pristine"

fail() { echo "FAIL ($screen): $*"; exit 1; }
# No server listens on port 9: the update and the banner's fetch fail at once.
run() { "$lumetta" --headless --screen "$screen" --data "$1" --server http://127.0.0.1:9 --script "$2"; }
# The deletion with the shim preloaded, given its settings (KILL_AT_LOG=..., KILL_AT_CALL=...);
# in a sanitized build too, whose runtime then need not come first.
killed_run() {
  env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD="$shim" \
    KILL_AT_MATCH="lumetta.settings|$video" "$@" \
    "$lumetta" --headless --screen "$screen" --data "$out/data" --server http://127.0.0.1:9 --script "$here/delete.txt"
}
fresh() { rm -rf "$out/data"; cp -a "$out/pristine" "$out/data"; }
consistent() {
  local library=$out/data/lumetta.settings
  jq -e 'type == "array" and length == 6' "$library" >/dev/null || fail "$1: the library is not whole"
  while IFS= read -r file; do
    [[ -f $out/data/$file ]] || fail "$1: $file is marked downloaded but is not there"
  done < <(jq -r '.[] | select(.is_downloaded) | .video.file' "$library")
}

printf 'wait 1100\nquit\n' > "$out/start.txt"
run "$out/pristine" "$out/start.txt" > "$out/seed.out" 2>&1 || fail "the first start exited with $?"
jq --arg id "$id" 'map(if .id == $id then .is_downloaded = true | .is_favourite = true else . end)' \
  "$out/pristine/lumetta.settings" > "$out/library.json"
mv "$out/library.json" "$out/pristine/lumetta.settings"
printf 'film' > "$out/pristine/$video"
printf 'half' > "$out/pristine/$video.part"

fresh
killed_run KILL_AT_LOG="$out/calls.log" > "$out/counted.out" 2>&1 || { cat "$out/counted.out"; fail "the counted deletion exited with $?"; }
grep -qF "$video успешно удален" "$out/counted.out" || { cat "$out/counted.out"; fail "the episode was not deleted"; }
grep -q '^@ error' "$out/counted.out" && { cat "$out/counted.out"; fail "the deletion script reported an error"; }
[[ -e $out/data/$video ]] && fail "the film is still there after the deletion"
consistent "the whole deletion"
calls=$(wc -l < "$out/calls.log")
echo "the deletion changes the library or the film in $calls calls:"
cat "$out/calls.log"
((calls >= 2)) || fail "only $calls calls"

for ((k = 1; k <= calls; k++)); do
  fresh
  set +e
  killed_run KILL_AT_CALL="$k" > "$out/killed-$k.out" 2>&1
  rc=$?
  set -e
  ((rc == 137)) || { cat "$out/killed-$k.out"; fail "the run meant to die at call $k exited with $rc"; }
  run "$out/data" "$out/start.txt" > "$out/restart-$k.out" 2>&1 || fail "the start after kill $k exited with $?"
  consistent "killed at call $k ($(sed -n "${k}p" "$out/calls.log"))"
  echo "killed at call $k: consistent"
done
echo "PASS $screen"
