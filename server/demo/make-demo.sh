#!/usr/bin/env bash
# Builds the demo content directory of lumetta-server from the sources next to this script, the
# way a studio publishes: each episode's title-card film is made here and handed to
# lumetta-studio, which makes every device class's video and pictures and the catalogue.
#
#   episodes.json     one entry per episode and language: its texts, colours and pks
#                     ("pks": {"iPad": N, "iPhone": M}; the six episodes the app is seeded with
#                     have the app's built-in keys 1-6 for iPad, so a fresh install can download
#                     them before its first update)
#   episode.svg.in    the title card (film, and so the pictures, come from it)
#   games.json + game.svg.in, ads.json: the more-games and cross-promotion lists
#
# Each output is remade only when it is missing or older than what it is made from.
#
#   make-demo.sh SOURCE_DIR CONTENT_DIR LUMETTA_STUDIO        (JOBS=N for N parallel workers)
set -euo pipefail
# Titles are cut and measured by character, not byte.
export LC_ALL=C.UTF-8
src=$1
out=$2
studio=$3
jobs=${JOBS:-4}
mkdir -p "$out/moregames" "$out/.work"
work=$out/.work

stale() {  # stale OUTPUT INPUT...: true when OUTPUT must be remade
    local target=$1; shift
    [[ -s $target ]] || return 0
    local dep
    for dep in "$@"; do [[ $dep -nt $target ]] && return 0; done
    return 1
}

throttle() { while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done; }

# fill TEMPLATE KEY=VALUE...: the template with every @KEY@ replaced; values are XML-escaped.
fill() {
    local template=$1; shift
    local args=() filter='$tpl'
    local pair key value
    for pair in "$@"; do
        key=${pair%%=*}; value=${pair#*=}
        args+=(--arg "$key" "$value")
        filter+=" | gsub(\"@$key@\"; \$$key | gsub(\"&\"; \"&amp;\") | gsub(\"<\"; \"&lt;\") | gsub(\">\"; \"&gt;\"))"
    done
    jq -n -r --rawfile tpl "$template" "${args[@]}" "$filter"
}

fit() {  # fit TEXT WIDTH MAX: a font size at which TEXT stays within WIDTH (Comfortaa runs about 0.62 em)
    local n=${#1}
    local size=$(( $2 * 100 / (62 * (n > 0 ? n : 1)) ))
    echo $(( size < $3 ? size : $3 ))
}

font_size() {  # a title size that keeps long titles on the card
    local n=${#1}
    if (( n <= 16 )); then echo 38; elif (( n <= 20 )); then echo 32; else echo 28; fi
}

film() {  # film INDEX: the episode's source film, a 720x480 title card with a fade and a tone, four seconds
    local i=$1
    local e id title bg1 bg2 accent
    e=$(jq -c ".[$i]" "$src/episodes.json")
    id=$(jq -r .id <<<"$e"); title=$(jq -r .title <<<"$e")
    bg1=$(jq -r '.bg[0]' <<<"$e"); bg2=$(jq -r '.bg[1]' <<<"$e"); accent=$(jq -r .accent <<<"$e")
    local card=$work/$id.card.png video=$work/$id.film.mp4
    stale "$video" "$src/episodes.json" "$src/episode.svg.in" "$src/make-demo.sh" || return 0
    fill "$src/episode.svg.in" "BG1=$bg1" "BG2=$bg2" "ACCENT=$accent" "TITLE=$title" "FONTSIZE=$(font_size "$title")" \
        W=720 H=480 "VIEWBOX=0 0 600 400" >"$work/$id.card.svg"
    rsvg-convert -w 720 -h 480 -o "$card" "$work/$id.card.svg"
    local tone=$(( 330 + (i % 6) * 55 ))
    ffmpeg -hide_banner -loglevel error -y -loop 1 -framerate 12 -t 4 -i "$card" \
        -f lavfi -t 4 -i "sine=frequency=$tone:sample_rate=22050" \
        -filter_complex "[0:v]fade=in:st=0:d=0.6,fade=out:st=3.4:d=0.6,format=yuv420p[v];[1:a]volume=0.25,afade=in:st=0:d=0.5,afade=out:st=3.3:d=0.7[a]" \
        -map "[v]" -map "[a]" -c:v libx264 -preset veryfast -tune stillimage -crf 18 -r 12 \
        -c:a aac -b:a 96k -ac 1 -shortest "$video.tmp.mp4"
    mv "$video.tmp.mp4" "$video"
}

publish() {  # publish INDEX: the episode published from its film, at its pks
    local i=$1
    local e id
    e=$(jq -c ".[$i]" "$src/episodes.json")
    id=$(jq -r .id <<<"$e")
    local stamp=$work/$id.published
    stale "$stamp" "$work/$id.film.mp4" "$src/episodes.json" "$studio" || return 0
    # The demo's films are still cards of four seconds: x264's quicker preset loses nothing there.
    "$studio" publish --content "$out" --quiet --x264-preset veryfast --id "$id" --language "$(jq -r .language <<<"$e")" \
        --video "$work/$id.film.mp4" --title "$(jq -r .title <<<"$e")" --description "$(jq -r .description <<<"$e")" \
        --pk "iPad=$(jq -r .pks.iPad <<<"$e")" --pk "iPhone=$(jq -r .pks.iPhone <<<"$e")" >"$work/$id.published.tmp"
    mv "$work/$id.published.tmp" "$stamp"
}

game() {  # game INDEX: the picture of one more-games entry
    local i=$1 g pk device title subtitle bg1 bg2
    g=$(jq -c ".[$i]" "$src/games.json")
    pk=$(jq -r .pk <<<"$g"); device=$(jq -r .device <<<"$g"); title=$(jq -r .title <<<"$g")
    subtitle=$(jq -r .subtitle <<<"$g"); bg1=$(jq -r '.bg[0]' <<<"$g"); bg2=$(jq -r '.bg[1]' <<<"$g")
    local target=$out/moregames/$pk.png
    stale "$target" "$src/games.json" "$src/game.svg.in" "$src/make-demo.sh" || return 0
    if [[ $device == iphonehorizontal ]]; then
        # Tablet: a wide landscape card for a column 768 wide.
        fill "$src/game.svg.in" W=740 H=220 W4=732 H4=212 CX=115 CY=110 R=78 ICON=80 \
            TX=220 TY=100 SY=150 "FONTSIZE=$(fit "$title" 420 44)" "SUBSIZE=$(fit "$subtitle" 490 26)" "BG1=$bg1" "BG2=$bg2" \
            "LETTER=${title:0:1}" "TITLE=$title" "SUBTITLE=$subtitle" >"$work/game.$pk.svg"
    else
        # Phones: a card that fits the narrower column (560 on the smaller phone).
        fill "$src/game.svg.in" W=540 H=200 W4=532 H4=192 CX=100 CY=100 R=70 ICON=72 \
            TX=190 TY=92 SY=138 "FONTSIZE=$(fit "$title" 280 32)" "SUBSIZE=$(fit "$subtitle" 330 22)" "BG1=$bg1" "BG2=$bg2" \
            "LETTER=${title:0:1}" "TITLE=$title" "SUBTITLE=$subtitle" >"$work/game.$pk.svg"
    fi
    rsvg-convert -o "$target" "$work/game.$pk.svg"
}

count=$(jq length "$src/episodes.json")
games=$(jq length "$src/games.json")
# Episodes are published side by side, each as soon as its film is made: the studio takes the
# catalogue's lock for each change and places a new episode by its pks, so the catalogue comes
# out in the same order every time.
for (( i = 0; i < count; i++ )); do throttle; { film "$i" && publish "$i"; } & done
for (( i = 0; i < games; i++ )); do throttle; game "$i" & done

jq '[ .[] | {pk, url, device} ]' "$src/games.json" >"$work/moregames.json"
cmp -s "$work/moregames.json" "$out/moregames.json" || cp "$work/moregames.json" "$out/moregames.json"
cmp -s "$src/ads.json" "$out/ads.json" || cp "$src/ads.json" "$out/ads.json"

# wait returns the status of one job only; check every job through the outputs instead.
wait
missing=0
for (( i = 0; i < count; i++ )); do
    id=$(jq -r ".[$i].id" "$src/episodes.json")
    [[ -s $work/$id.published ]] || { echo "not published: $id" >&2; missing=1; }
done
for pk in $(jq -r '.[].pk' "$out/moregames.json"); do
    [[ -s $out/moregames/$pk.png ]] || { echo "missing: moregames/$pk.png" >&2; missing=1; }
done
exit $missing
