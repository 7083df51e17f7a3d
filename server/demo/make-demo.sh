#!/usr/bin/env bash
# Builds the demo content directory of lumetta-server from the sources next to this script:
# episodes.json (one entry per episode and language, served for both device classes),
# episode.svg.in (pictures and the video's title card), games.json + game.svg.in, ads.json.
# Each output is remade only when it is missing or older than what it is made from.
#
#   make-demo.sh SOURCE_DIR CONTENT_DIR        (JOBS=N for N parallel workers)
set -euo pipefail
# Titles are cut and measured by character, not byte.
export LC_ALL=C.UTF-8
src=$1
out=$2
jobs=${JOBS:-4}
mkdir -p "$out/episodes" "$out/moregames" "$out/.work"
work=$out/.work

# Device classes: catalogue name, pk offset, thumbnail and screenshot sizes.
#   iPad (1280x800 tablets): pk as given;  iPhone (phones): pk + 100.
# The sizes are the seeded episodes' (art/generate.py): tiles that carry their progress line and
# fill their strips, screenshots that fill the card's frame.
devices=("iPad 0 360 225 560 350" "iPhone 100 330 220 336 210")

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

episode() {  # episode INDEX: pictures for both device classes and the shared video
    local i=$1
    local e id pk title bg1 bg2 accent fs
    e=$(jq -c ".[$i]" "$src/episodes.json")
    id=$(jq -r .id <<<"$e"); pk=$(jq -r .pk <<<"$e"); title=$(jq -r .title <<<"$e")
    bg1=$(jq -r '.bg[0]' <<<"$e"); bg2=$(jq -r '.bg[1]' <<<"$e"); accent=$(jq -r .accent <<<"$e")
    fs=$(font_size "$title")
    local deps=("$src/episodes.json" "$src/episode.svg.in" "$src/make-demo.sh")
    local common=("BG1=$bg1" "BG2=$bg2" "ACCENT=$accent" "TITLE=$title" "FONTSIZE=$fs")

    # The video: a 640x360 title card, a soft fade and a gentle two-note tone, four seconds.
    local card=$work/$id.card.png video=$work/$id.mp4
    if stale "$video" "${deps[@]}"; then
        fill "$src/episode.svg.in" "${common[@]}" W=640 H=360 "VIEWBOX=0 31 600 338" >"$work/$id.card.svg"
        rsvg-convert -w 640 -h 360 -o "$card" "$work/$id.card.svg"
        local tone=$(( 330 + (i % 6) * 55 ))
        ffmpeg -hide_banner -loglevel error -y -loop 1 -framerate 12 -t 4 -i "$card" \
            -f lavfi -t 4 -i "sine=frequency=$tone:sample_rate=22050" \
            -filter_complex "[0:v]fade=in:st=0:d=0.6,fade=out:st=3.4:d=0.6,format=yuv420p[v];[1:a]volume=0.25,afade=in:st=0:d=0.5,afade=out:st=3.3:d=0.7[a]" \
            -map "[v]" -map "[a]" -c:v libx264 -preset veryfast -tune stillimage -crf 30 -r 12 \
            -c:a aac -b:a 48k -ac 1 -movflags +faststart -shortest "$video.tmp.mp4"
        mv "$video.tmp.mp4" "$video"
    fi

    local d name offset tw th sw sh dir
    for d in "${devices[@]}"; do
        read -r name offset tw th sw sh <<<"$d"
        dir=$out/episodes/$(( pk + offset ))
        mkdir -p "$dir"
        if stale "$dir/thumbnail.png" "${deps[@]}"; then
            fill "$src/episode.svg.in" "${common[@]}" W=$tw H=$th "VIEWBOX=0 0 600 400" >"$work/$id.$name.t.svg"
            rsvg-convert -w "$tw" -h "$th" -o "$dir/thumbnail.png" "$work/$id.$name.t.svg"
        fi
        if stale "$dir/screenshot.png" "${deps[@]}"; then
            fill "$src/episode.svg.in" "${common[@]}" W=$sw H=$sh "VIEWBOX=0 7 600 386" >"$work/$id.$name.s.svg"
            rsvg-convert -w "$sw" -h "$sh" -o "$dir/screenshot.png" "$work/$id.$name.s.svg"
        fi
        if stale "$dir/video.mp4" "$video"; then
            cp "$video" "$dir/video.mp4"
        fi
    done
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
for (( i = 0; i < count; i++ )); do throttle; episode "$i" & done
games=$(jq length "$src/games.json")
for (( i = 0; i < games; i++ )); do throttle; game "$i" & done

# The lists. The catalogue holds every episode once per device class.
jq '[ .[] as $e | ({device: "iPad", offset: 0}, {device: "iPhone", offset: 100})
      | {id: $e.id, language: $e.language, device: .device, pk: ($e.pk + .offset),
         title: $e.title, description: $e.description} ]' "$src/episodes.json" >"$work/catalogue.json"
cmp -s "$work/catalogue.json" "$out/catalogue.json" || cp "$work/catalogue.json" "$out/catalogue.json"
jq '[ .[] | {pk, url, device} ]' "$src/games.json" >"$work/moregames.json"
cmp -s "$work/moregames.json" "$out/moregames.json" || cp "$work/moregames.json" "$out/moregames.json"
cmp -s "$src/ads.json" "$out/ads.json" || cp "$src/ads.json" "$out/ads.json"

# wait returns the status of one job only; check every job through the outputs instead.
wait
missing=0
for pk in $(jq -r '.[].pk' "$out/catalogue.json"); do
    for f in thumbnail.png screenshot.png video.mp4; do
        [[ -s $out/episodes/$pk/$f ]] || { echo "missing: episodes/$pk/$f" >&2; missing=1; }
    done
done
for pk in $(jq -r '.[].pk' "$out/moregames.json"); do
    [[ -s $out/moregames/$pk.png ]] || { echo "missing: moregames/$pk.png" >&2; missing=1; }
done
exit $missing
