#!/usr/bin/env python3
"""Contact sheets of the layout tables: for each profile and page, every image descriptor drawn
at its position and anchor (overlays resting at low alpha shown lit), tap areas outlined in red,
text elements as blue boxes, around a margin that shows what rests off the screen.

  contact_sheet.py LAYOUT_DUMP RESOURCES_DIR OUT_DIR
"""

import json
import os
import subprocess
import sys

MARGIN = 220
FRACTION = {"TopLeft": (0, 0), "TopCenter": (0.5, 0), "TopRight": (1, 0), "CenterLeft": (0, 0.5),
            "Center": (0.5, 0.5), "CenterRight": (1, 0.5), "BottomLeft": (0, 1), "BottomCenter": (0.5, 1),
            "BottomRight": (1, 1)}
# Stacking as the screens build them; keys not listed come after, in name order.
ORDER = {
    "main_page": ["background", "lamp1", "lamp2", "lamp3", "screen1", "screen2", "dym1", "dym2", "dym3", "dym4",
                  "moregames_rect", "person1", "kettlebot", "leiko1noga1", "leiko1noga2", "leiko", "zaplatka",
                  "virus3ruka", "virus3", "leiko2ruka", "leiko2", "cartoons_rect", "store_rect", "dyk_open_rect",
                  "settings_rect", "bottle_rect", "rating", "back", "virus1", "virus2"],
    "main_dyk": ["background", "dyk_back_rect", "dyk_popup", "dyk_header_text", "dyk_description_text",
                 "dyk_zaglushka_rect", "dyk_tip"],
    "store_page": ["@moregames_page.background", "lenta", "fon_verx", "@main_page.back", "tablo_lamp1", "tablo_lamp2",
                   "tablo_lamp3", "leiko", "zaglushka", "screen1", "kettlebot", "lamp1", "pointer", "update_fon",
                   "update_button", "progress_text"],
    "cartoons_page": ["@moregames_page.background", "@store_page.lenta", "lenta", "fon_verx", "@main_page.back", "lamp1",
                      "go_to_store_rect", "go_to_store"],
    "info_page": ["background", "pointer1", "pointer2", "zaplatka_pointer", "knopka_pointer_rect", "size_fon",
                  "size_text", "header_text", "description_text", "up_and_down", "social_button", "button_download",
                  "button_downloading", "dot", "button_watch", "bin", "favourite_on", "favourite_off"],
    "moregames_page": ["background", "lenta", "fon_verx", "@main_page.back", "tuvik_ruka", "tuvik", "screen1",
                       "screen2", "screen3", "lamp1"],
}
SKIP = {"main_page": {"splash", "dyk_back_rect", "dyk_popup", "dyk_header_text", "dyk_description_text",
                      "dyk_zaglushka_rect", "dyk_tip", "person2"}}

_sizes = {}


def size_of(path):
    if path not in _sizes:
        out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True).stdout
        _sizes[path] = tuple(int(v) for v in out.split()[:2])
    return _sizes[path]


def draw_ops(table, page, res, extra_images):
    ops = []
    elements = table[page if not page.startswith("main_") else "main_page"]["elements"] if page in table or page.startswith("main_") else {}
    order = ORDER.get(page, [])
    keys = [k for k in order] + sorted(k for k in elements if k not in order and k not in SKIP.get(page, ()))
    for key in keys:
        if key.startswith("@"):
            other, k = key[1:].split(".")
            d = table[other]["elements"].get(k)
        else:
            d = elements.get(key)
        if not d or key in SKIP.get(page, ()):
            continue
        ops += element_ops(d, key, res)
    for path, x, y, scale in extra_images:
        w, h = size_of(path)
        ops += ["-draw", f"image over {x + MARGIN},{y + MARGIN} {w * scale:.0f},{h * scale:.0f} '{path}'"]
    return ops


def element_ops(d, key, res):
    fx, fy = FRACTION[d["anchor"]]
    x, y = d["x"] + MARGIN, d["y"] + MARGIN
    if d["typee"] == "image":
        path = os.path.join(res, d["image"])
        if not os.path.exists(path):
            return ["-fill", "none", "-stroke", "magenta", "-strokewidth", "6", "-draw", f"circle {x},{y} {x + 30},{y}"]
        w, h = size_of(path)
        left, top = x - fx * w, y - fy * h
        ops = ["-draw", f"image over {left:.0f},{top:.0f} 0,0 '{path}'"]
        if d["action"]:
            ops += ["-fill", "none", "-stroke", "#ff3040", "-strokewidth", "2",
                    "-draw", f"rectangle {left:.0f},{top:.0f} {left + w:.0f},{top + h:.0f}"]
        return ops
    if d["typee"] == "rectangle":
        w, h = d["width"], d["height"]
        left, top = x - fx * w, y - fy * h
        colour = "#ff3040" if d["action"] else "#ffa000"
        return ["-fill", "none", "-stroke", colour, "-strokewidth", "4",
                "-draw", f"rectangle {left:.0f},{top:.0f} {left + w:.0f},{top + h:.0f}",
                "-stroke", "none", "-fill", colour, "-pointsize", "18", "-draw", f"text {left + 6:.0f},{top + 22:.0f} '{d['id']}'"]
    w = d["width"] or 200
    h = (d.get("size") or 12) * 1.3 * 3
    left, top = x - fx * w, y - fy * h
    return ["-fill", "#3070ff40", "-stroke", "#3070ff", "-strokewidth", "2",
            "-draw", f"rectangle {left:.0f},{top:.0f} {left + w:.0f},{top + h:.0f}",
            "-stroke", "none", "-fill", "#1040c0", "-pointsize", "18", "-draw", f"text {left + 6:.0f},{top + 20:.0f} '{d['id']}'"]


def sheet(table, page, res, out, extra_images=(), group=None):
    W, H = table["width"], table["height"]
    cmd = ["convert", "-size", f"{W + 2 * MARGIN}x{H + 2 * MARGIN}", "xc:#3a3a44"]
    ops = draw_ops(table, page, res, extra_images)
    if group:
        for name in group:
            for key, d in table["main_page"]["groups"][name]["elements"].items():
                if key != "close_rect":
                    ops += element_ops(d, key, res)
                else:
                    ops += element_ops(d, key, res)
    for name in ("virus_coords",):
        pass
    cmd += ops
    cmd += ["-fill", "none", "-stroke", "#ffffff", "-strokewidth", "2",
            "-draw", f"rectangle {MARGIN},{MARGIN} {MARGIN + W},{MARGIN + H}"]
    vc = table.get(page, {}).get("virus_coords")
    if vc:
        for i in range(len(vc["start"]["x"])):
            sx, sy = vc["start"]["x"][i] + MARGIN, vc["start"]["y"][i] + MARGIN
            fx, fy = vc["finish"]["x"][i] + MARGIN, vc["finish"]["y"][i] + MARGIN
            cmd += ["-stroke", "#60ff60", "-strokewidth", "3", "-draw", f"line {sx},{sy} {fx},{fy}",
                    "-fill", "#60ff60", "-draw", f"circle {fx},{fy} {fx + 8},{fy}", "-fill", "none"]
    cmd += [out]
    subprocess.run(cmd, check=True)


def main():
    dump, res, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    for device in ("1280x800", "854x480", "800x480"):
        table = json.loads(subprocess.run([dump, device], capture_output=True, text=True, check=True).stdout)
        dev2 = "800x480" if device != "1280x800" else device
        tablet = device == "1280x800"
        shot = os.path.join(res, dev2, "ru", "forcopy", "1_1.res")
        thumb = os.path.join(res, dev2, "ru", "forcopy", "1.res")
        shot_at = {"1280x800": (82, 198, 1), "800x480": (80, 237, 0.75), "854x480": (133, 237, 0.75)}[device]
        tw = size_of(thumb)[0]
        if tablet:
            tiles = [(thumb, 60 + 2 + tw * 1.1 * k, 175, 1) for k in range(3)] + [(thumb, 140 + 2 + tw * 1.1 * k, 440, 1) for k in range(3)]
        else:
            tiles = [(thumb, 90 + 2 + tw * 1.4 * k, 90, 1.4) for k in range(3)]
        for page in ("main_page", "main_dyk", "store_page", "cartoons_page", "info_page", "moregames_page"):
            extra = []
            if page == "info_page":
                extra = [(shot, shot_at[0], shot_at[1], shot_at[2])]
            if page in ("store_page", "cartoons_page"):
                extra = tiles
            sheet(table, page, res, os.path.join(out_dir, f"{device}_{page}.png"), extra)
        sheet(table, "main_windows", res, os.path.join(out_dir, f"{device}_main_windows.png"), (),
              ["settings_group", "social_group"])


if __name__ == "__main__":
    main()
