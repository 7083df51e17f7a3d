#!/usr/bin/env python3
"""Writes every SVG source of the app's pictures into art/svg/<resource path>.svg.

Run it by hand after changing a drawing: `python3 art/generate.py`. The build only rasterises
the committed SVGs. Positions here in screen units of each profile are the same numbers that
the layout tables of src/layouts/ use; keep the two in step (the contact sheets show both).
"""

import math
import os
import shutil

import pieces as P
from draw import (INK, Doc, at, circle, ellipse, heart_path, path, rrect, shine, star_points,
                  text)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")
TAB, PH = "1280x800", "800x480"
SCALE = {TAB: 1.0, PH: 0.6}


def write(rel, doc):
    p = os.path.join(OUT, rel + ".svg")
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "w", encoding="utf-8") as f:
        f.write(doc.svg())


def piece(rel, w, h, ox, oy, fn, folders=(TAB, PH)):
    """A piece of w x h tablet units whose key point lies at (ox, oy) inside the picture."""
    for dev in folders:
        s = SCALE[dev]
        d = Doc(round(w * s), round(h * s), s)
        d.add(at(ox, oy, fn(d)))
        write(f"{dev}/ru/{rel}", d)


# ====================================================================== home scene

# Key points of the home scene, in each profile's own screen units.
HOME = {
    TAB: dict(w=1280, h=800, floor=660, stove=(150, 612), lamps=[("svet3", 86, 26), ("svet1", 1116, 234), ("svet2", 1145, 489)],
              monitors=[(366, 755, 1), (780, 750, 2)], cabinet=(340, 400), tv=(640, 300), board=(950, 130), gear=(120, 180),
              table=(1050, 560, 380), bottle=(1050, 560), games=(1212, 385), console=(210, 700, 770)),
    PH: dict(w=800, h=480, floor=400, stove=(104, 356), lamps=[("svet1", 512, 112), ("svet2", 598, 215)],
             monitors=[], cabinet=(190, 310), tv=(420, 320), board=(700, 90), gear=(420, 58),
             table=(675, 257, 250), bottle=(575, 470), games=None, console=None, beam=True),
    "854x480": dict(w=854, h=480, floor=400, stove=(86, 356), lamps=[("svet1", 569, 112), ("svet2", 647, 215)],
                    monitors=[], cabinet=(215, 310), tv=(460, 320), board=(752, 90), gear=(462, 58),
                    table=(730, 257, 248), bottle=(620, 470), games=None, console=None, beam=True),
}


def games_sign(d):
    """The tablet's sign for the other games: a gamepad on a round plaque, 140 across."""
    return (circle(0, 0, 66, d.lin("#d9b8ff", "#9a5ef0")) +
            rrect(-46, -22, 92, 48, 24, d.lin("#ffffff", "#d9cfe6"), 5) +
            path("M-30,2 L-14,2 M-22,-6 L-22,10", "none", 6) +
            circle(18, -4, 6, "#ff6f9c", 3) + circle(30, 8, 6, "#7ed957", 3) +
            text(0, 52, "ИГРЫ", 20, "#ffffff", line=5))


def home_background(dev, key):
    c = HOME[key]
    s = 0.6 if key != TAB else 1.0
    W, H = c["w"], c["h"]
    d = Doc(W, H, s)
    k = 1 / s  # screen units -> tablet units

    def put(x, y, frag, rot=0):
        d.add(at(x * k, y * k, frag, rot))

    d.add(P.wall(d, W * k, H * k, c["floor"] * k))
    # pipes along the ceiling
    d.add(P.pipe(d, [(-20, 24), (W * k * 0.4, 24), (W * k * 0.4, 70), (W * k + 20, 70)], 26, P.METAL))
    d.add(P.pipe(d, [(W * k * 0.55, -20), (W * k * 0.55, 40), (W * k * 0.7, 40), (W * k * 0.7, -20)], 20, ("#ffd36e", "#f0953a")))
    if c.get("beam"):
        d.add(f'<rect x="0" y="0" width="{W * k}" height="{40 * k}" fill="{d.lin("#c9733a", "#8a4b2a")}" stroke="{INK}" stroke-width="6"/>')
    cx, cy = c["cabinet"]
    put(cx, cy, P.cabinet(d))
    put(*c["tv"], P.tv(d))
    put(*c["board"], P.board(d))
    put(*c["gear"], P.gear_panel(d))
    tx, ty, tw = c["table"]
    put(tx, ty, P.table(d, tw * k))
    # flasks on the table, clear of the lamp and the bottle
    put(tx - tw * 0.36, ty, P.flask(d, P.GREEN, 0, 0.7))
    put(tx + tw * 0.02, ty, P.flask(d, P.BLUE, 2, 0.8)) if key != TAB else None
    put(*c["bottle"], P.bottle(d))
    if c["games"]:
        put(*c["games"], games_sign(d))
    for name, x, y in c["lamps"]:
        put(x, y, P.LAMPS[name](d))
    sx, sy = c["stove"]
    put(sx, sy, P.stove(d))
    if c["console"]:
        x0, y0, cw = c["console"]
        put(x0, y0, P.console(d, cw, 100))
    for x, y, kind in c["monitors"]:
        put(x, y, P.monitor_frame(d))
    # a shelf of flasks on the free wall
    if key == TAB:
        put(560, 660, P.flask(d, P.ORANGE, 1, 0.5))
        put(860, 660, P.flask(d, P.VIOLET, 2, 0.5))
        put(1240, 660, P.flask(d, P.BLUE, 1, 0.6))
        put(980, 560, P.flask(d, P.ORANGE, 1, 0.55))
    else:
        put(c["tv"][0] + 110, c["floor"], P.flask(d, P.ORANGE, 1, 0.5))
        put(c["w"] - 40, c["floor"] + 30, P.flask(d, P.VIOLET, 2, 0.5))
    return d


def home():
    write(f"{TAB}/ru/main/fon.jpg", home_background(TAB, TAB))
    write(f"{PH}/ru/main/fon.jpg", home_background(PH, PH))
    write("854x480/ru/main.jpg", home_background("854x480", "854x480"))
    for name, fn in P.LAMPS.items():
        # The phones' ad banner stands along their top edge: the light of lamp1 (svet1, 112 below
        # it) ends short of that band, so the lamp's tap area stays out from under the ad.
        phone_size, glow = (200, 96) if name == "svet1" else (260, None)
        piece(f"main/{name}.png", 260, 260, 130, 130, lambda d, fn=fn: fn(d, lit=True), folders=(TAB,))
        piece(f"main/{name}.png", phone_size, phone_size, phone_size / 2, phone_size / 2,
              lambda d, fn=fn, glow=glow: fn(d, lit=True, **({"glow": glow} if glow else {})), folders=(PH,))
    for i, kind in ((1, 1), (2, 2)):
        piece(f"main/monitor{i}.png", P.MON_W + 4, P.MON_H + 4, P.MON_W / 2 + 2, P.MON_H / 2 + 2,
              lambda d, kind=kind: P.monitor_screen(d, kind))
    for k, size in ((1, 90), (2, 110), (3, 140), (4, 170)):
        piece(f"main/dim{k}.png", size * 1.3, size * 1.2, size * 0.65, size * 0.62, lambda d, k=k: P.smoke(d, k))
    # The walker's body keeps above the tablet's bottom band (from y 750), where the ad banner stands.
    piece("main/leiko.png", 150, 200, 75, 100, lambda d: at(0, 0, P.leiko_body(d), 0, 0.9, 0.9), folders=(TAB,))
    piece("main/leiko1noga1.png", 48, 70, 24, 0, P.leiko_leg, folders=(TAB,))
    piece("main/leiko1noga2.png", 48, 70, 24, 0, P.leiko_leg, folders=(TAB,))
    piece("main/leiko.png", 200, 260, 100, 130, P.leiko_swing, folders=(PH,))
    piece("main/zaplatka.png", 110, 70, 55, 0, P.ceiling_patch, folders=(PH,))
    piece("main/virus3.png", 170, 170, 85, 85, P.virus3)
    piece("main/virus3ruka.png", 110, 110, 0, 110, lambda d: P.arm(d, P.ORANGE[1], 1))
    piece("main/leiko2.png", 160, 148, 80, 74, P.leiko2)
    piece("main/leiko2ruka.png", 110, 110, 110, 110, lambda d: P.arm(d, "#ffb020", -1))
    piece("main/kettlebot.png", 190, 180, 95, 92, lambda d: at(0, 0, P.kettlebot(d), 0, 0.8, 0.8), folders=(TAB,))
    piece("main/person1.png", 170, 250, 85, 125, lambda d: P.person(d), folders=(TAB,))
    piece("main/person2.png", 170, 250, 85, 125, lambda d: P.person(d, "#e8f6ff", "#d9d9d9", "#ffd9b3", True), folders=(TAB,))
    piece("main/virus1.png", 190, 190, 95, 95, lambda d: P.blob(d, P.GREEN, 62, "smile"))
    piece("main/virus2.png", 190, 190, 95, 95, lambda d: P.blob(d, P.VIOLET, 62, "o", 7))
    piece("main/back.png", 150, 120, 0, 60, back_button)
    piece("main/rating.png", 130, 130, 65, 65, rating_button)
    dyk_and_windows()


def back_button(d):
    """A tab stuck to the left edge (the key point is its middle on the edge) with an arrow."""
    return (path("M-20,-50 L96,-50 Q140,-50 140,0 Q140,50 96,50 L-20,50 Z", d.lin("#ff9a8a", "#e8434a")) +
            at(76, 0, P.arrow_left(30)) + shine(10, -34, 60, 8, 0.5))


def rating_button(d):
    return (P.round_button(d, ("#fff27a", "#ffb020"), 58) + path(star_points(0, 2, 40, 18), "#ffffff", 5) +
            path(star_points(0, 2, 20, 9), "#ffd23f", 0))


# ====================================================================== panel and windows

def dyk_popup(d):
    """The did-you-know panel, 920 x 600 about its centre, a title band on top."""
    out = [rrect(-460, -300, 920, 600, 48, d.lin("#fff8e0", "#ffe6a8"), 8),
           rrect(-430, -280, 860, 120, 36, d.lin("#9ff0c4", "#2fb87a"), 6),
           text(0, -203, "А ЗНАЕШЬ ЛИ ТЫ?", 54, "#ffffff", line=8)]
    for x in (-380, 380):
        out.append(circle(x, -222, 18, "#ffd23f", 5))
    for i in range(7):
        out.append(f'<line x1="-400" y1="{-100 + i * 56}" x2="400" y2="{-100 + i * 56}" stroke="#e8c98a" stroke-width="3"/>')
    out.append(at(-400, 250, P.leiko_body(d, arms=False), -12, 0.7, 0.7))
    return "".join(out)


def dyk_tip(d):
    """The next-fact button: two chasing arrows in a green disc."""
    arrow = "M-30,-8 A30,30 0 0 1 24,-18 L30,-34 L42,-2 L10,-2 L20,-14 A22,22 0 0 0 -22,-6 Z"
    return (P.round_button(d, ("#b6f27a", "#4cc73a"), 56) + path(arrow, "#ffffff", 4) +
            at(0, 0, path(arrow, "#ffffff", 4), 180))


def settings_window(d):
    """The settings window, 640 x 440 about its centre: sounds row and music row with boxes."""
    out = [rrect(-320, -220, 640, 440, 48, d.lin("#bfe9ff", "#7fc6f0"), 8),
           rrect(-290, -200, 580, 90, 30, d.lin("#ffd36e", "#f0953a"), 6),
           text(0, -140, "НАСТРОЙКИ", 46, "#ffffff", line=8)]
    for y, label in ((-40, "ЗВУКИ"), (100, "МУЗЫКА")):
        out.append(rrect(-270, y - 52, 540, 104, 30, "#ffffff", 5, 'fill-opacity="0.7"'))
        out.append(text(-20, y + 14, label, 40, INK, "middle"))
        out.append(rrect(150, y - 40, 80, 80, 20, "#ffffff", 6))
    # a speaker and a note
    out.append(path("M-240,-60 L-222,-60 L-200,-80 L-200,0 L-222,-20 L-240,-20 Z", "#ffd23f", 5))
    out.append(path("M-188,-56 Q-176,-40 -188,-24", "none", 5))
    out.append(path("M-236,130 L-236,70 L-196,62 L-196,122", "none", 7))
    out.append(ellipse(-244, 130, 12, 9, "#ff6f9c", 5))
    out.append(ellipse(-204, 122, 12, 9, "#ff6f9c", 5))
    return "".join(out)


SOCIAL = {"fb": ("#5b7bd5", "#3b5bb5", "f"), "vk": ("#6a9ad0", "#3d6fa8", "vk")}


def social_window(d):
    """The share window, 600 x 400 about its centre, two network buttons side by side."""
    out = [rrect(-300, -200, 600, 400, 48, d.lin("#fff8e0", "#ffe6a8"), 8),
           rrect(-270, -180, 540, 90, 30, d.lin("#ff9ec4", "#e0457b"), 6),
           text(0, -120, "ПОДЕЛИТЬСЯ", 44, "#ffffff", line=8)]
    for x, key in ((-130, "fb"), (130, "vk")):
        c1, c2, label = SOCIAL[key]
        out.append(at(x, 50, P.round_button(d, (c1, c2), 90)))
        out.append(text(x, 50 + (30 if key == "fb" else 22), label, 90 if key == "fb" else 62, "#ffffff"))
    return "".join(out)


def dyk_and_windows():
    piece("main/dyk_popup.png", 940, 620, 470, 310, dyk_popup)
    piece("main/dyk_tip.png", 130, 130, 65, 65, dyk_tip)
    piece("main/settings_window.png", 660, 460, 330, 230, settings_window)
    piece("main/check.png", 110, 100, 55, 50, lambda d: P.tick(d, 1.1))
    piece("main/social_window.png", 620, 420, 310, 210, social_window)


# ====================================================================== list screens

LIST_MON = {TAB: [(860, 75, 1), (1000, 75, 2), (1140, 75, 3)], PH: [(97, 130, 1), (97, 230, 2)]}
# The phones' lamp hangs left of the top-right corner, which their ad banner takes.
LIST_LAMP = {TAB: (700, 30), PH: (387, 22)}
STORE_GAUGES = [(784, 718), (1104, 747)]


def list_background(dev):
    """The wall shared by the catalogue, My cartoons and More games (phones: 854 wide)."""
    if dev == TAB:
        W, H, s = 1280, 800, 1.0
    else:
        W, H, s = 854, 480, 0.6
    k = 1 / s
    d = Doc(W, H, s)
    d.add(P.wall(d, W * k, H * k, (H - 90 * s) * k if dev == TAB else 420 * k, ("#ffd0e4", "#f59ac4")))
    d.add(P.pipe(d, [(-20, 180 * s * k), (W * k + 20, 180 * s * k)], 22, P.METAL))
    d.add(P.pipe(d, [(-20, 700), (W * k + 20, 700)], 22, ("#ffd36e", "#f0953a")))
    for x, y, kind in LIST_MON[dev]:
        d.add(at(x * k, y * k, P.monitor_frame(d)))
    lx, ly = LIST_LAMP[dev]
    d.add(at(lx * k, ly * k, P.ceiling_lamp(d)))
    if dev == TAB:
        d.add(at(640, 400, P.window(d, 300, 340)))
    return d


def lenta(d, w, h):
    """Film strip of w x h tablet units from the top-left corner: holes along both edges."""
    out = [f'<rect x="0" y="0" width="{w}" height="{h}" fill="{d.lin("#5e4b73", "#3b2d4b")}" stroke="{INK}" stroke-width="6"/>']
    for y in (4, h - 20):
        for x in range(14, int(w), 44):
            out.append(f'<rect x="{x}" y="{y}" width="22" height="16" rx="5" fill="#fff6d0"/>')
    out.append(f'<rect x="0" y="26" width="{w}" height="{h - 52}" fill="#7d6b8f" opacity="0.55"/>')
    return "".join(out)


def tablo_lamp(d, colour):
    return circle(0, 0, 22, d.rad("#ffffff", colour), 5) + f'<circle cx="0" cy="0" r="40" fill="{d.rad(colour, colour, 0.6, 0)}"/>'


TABLO_COLOURS = ("#ff5c5c", "#ffd23f", "#6fe05a")
TABLO = {TAB: [(236, 72), (306, 72), (376, 72)], PH: [(200, 40), (240, 40), (280, 40)]}


def fon_verx(dev, page):
    """The frame over the scrolling rows: pillars, beams, the board and the bottom panel."""
    if dev == TAB:
        W, H, s = 1280, 800, 1.0
    else:
        W, H, s = 854, 480, 0.6
    k = 1 / s
    d = Doc(W, H, s)
    metal = d.lin("#d9e4ef", "#8fa3ba")
    wood = d.lin(*P.WOOD)
    if dev == TAB:
        if page in ("store", "cartoons"):
            d.add(rrect(-20, 150, 78, 560, 20, metal))
            d.add(rrect(1182, 420, 120, 290, 20, metal))
            if page == "cartoons":
                d.add(rrect(1102, 150, 200, 280, 20, metal))
            d.add(rrect(-20, 150, 1320, 26, 12, wood, 5))
            d.add(rrect(-20, 684, 1320, 140, 24, d.lin("#8fd0ff", "#4a86d8")))
            for x, y in STORE_GAUGES:
                d.add(at(x, y, P.gauge(d, None if page == "store" else (-30 if x < 900 else 25))))
            if page == "store":
                d.add(rrect(166, 28, 280, 96, 24, wood))
                d.add(rrect(182, 40, 248, 72, 16, "#3b2d4b", 4))
                for (x, y) in TABLO[TAB]:
                    d.add(circle(x, y, 22, "#6b5a80", 5))
                d.add(rrect(340, 690, 260, 20, 10, "#3b2d4b", 0))
        else:  # moregames: a frame about the vertical list
            d.add(rrect(280, 104, 808, 26, 12, wood, 5))
            d.add(rrect(280, 632, 808, 26, 12, wood, 5))
            d.add(rrect(-20, 690, 1320, 140, 24, d.lin("#8fd0ff", "#4a86d8")))
            d.add(circle(1180, 600, 46, metal))
            d.add(circle(1180, 600, 30, "#3b2d4b", 5))
            for x, y in STORE_GAUGES:
                d.add(at(x, y, P.gauge(d, -20 if x < 900 else 30)))
    else:
        if page in ("store", "cartoons"):
            d.add(rrect(-20, 90 * k, 88 * k + 20, 300 * k, 20, metal))
            d.add(rrect(744 * k, 90 * k, 140 * k, 300 * k, 20, metal))
            d.add(rrect(-20, 80 * k, W * k + 40, 18 * k, 12, wood, 5))
            d.add(rrect(-20, 450 * k, W * k + 40, 60 * k, 20, d.lin("#8fd0ff", "#4a86d8")))
            if page == "store":
                d.add(rrect(170 * k, 16 * k, 150 * k, 48 * k, 20, wood))
                d.add(rrect(178 * k, 22 * k, 134 * k, 36 * k, 14, "#3b2d4b", 4))
                for (x, y) in TABLO[PH]:
                    d.add(circle((x + 27) * k, y * k, 22, "#6b5a80", 5))
        else:
            d.add(rrect(140 * k, 40 * k, 660 * k, 16 * k, 10, wood, 5))
            d.add(rrect(140 * k, 390 * k, 660 * k, 16 * k, 10, wood, 5))
    return d


def list_pieces():
    write(f"{TAB}/ru/moregames/fon.jpg", list_background(TAB))
    write(f"{PH}/ru/moregames/fon.jpg", list_background(PH))
    for page in ("store", "cartoons", "moregames"):
        for dev in (TAB, PH):
            write(f"{dev}/ru/{page}/fon_verx.png", fon_verx(dev, page))
    # film strips: the tablet's four pieces of 640 x 250, the phone's one long one
    piece("store/lenta.png", 640, 250, 0, 0, lambda d: lenta(d, 640, 250), folders=(TAB,))
    for page in ("store", "cartoons"):
        piece(f"{page}/lenta.png", 1423, PHONE_FILM_PICTURE_H / 0.6, 0, 0, phone_film, folders=(PH,))
    for i, c in enumerate(TABLO_COLOURS, 1):
        piece(f"store/tablo_lamp{i}.png", 84, 84, 42, 42, lambda d, c=c: tablo_lamp(d, c))
    piece("store/update_fon.png", 300, 130, 150, 65, update_fon)
    piece("store/update.png", 120, 120, 60, 60, update_button)
    piece("store/pointer.png", 24, 60, 12, 58, P.pointer_needle, folders=(TAB,))
    piece("store/zaglushka.png", 190, 280, 95, 140, zaglushka, folders=(TAB,))
    piece("store/kettlebot.png", 120, 114, 60, 58, lambda d: at(0, 0, P.kettlebot(d), 0, 0.5, 0.5), folders=(TAB,))
    piece("store/leiko.png", 150, 200, 75, 100, leiko_standing, folders=(TAB,))
    # Lit, the lamp's light (its tap area) ends above the lists below it: the tablet's More games
    # column from y 120, the phones' My cartoons row from y 90.
    piece("store/lamp.png", 260, 180, 130, 90, lambda d: P.ceiling_lamp(d, lit=True, glow=78), folders=(TAB,))
    piece("store/lamp.png", 260, 220, 130, 110, lambda d: P.ceiling_lamp(d, lit=True, glow=98), folders=(PH,))
    for i in (1, 2, 3):
        piece(f"moregames/screen{i}.png", P.MON_W + 4, P.MON_H + 4, P.MON_W / 2 + 2, P.MON_H / 2 + 2,
              lambda d, i=i: P.monitor_screen(d, i))
    piece("moregames/lenta.png", 840, 580, 420, 290, games_board, folders=(TAB,))
    piece("moregames/lenta.png", 1140, 600, 570, 300, games_board, folders=(PH,))
    piece("moregames/tuvik.png", 200, 300, 100, 150, P.tuvik)
    piece("moregames/tuvik_ruka.png", 110, 110, 0, 110, lambda d: P.arm(d, "#4aa8f0", 1))
    piece("cartoons/go_to_store.png", 700, 360, 350, 180, go_to_store)


# The phones' film strip runs behind their tiles (y 90 to 398) from y 72 to 420 of the screen; its picture is centred on y 175, as the layout places it, so it reaches as far above
# that point as below and is clear above the film.
PHONE_FILM_TOP, PHONE_FILM_BOTTOM, PHONE_FILM_CENTRE = 72, 420, 175
PHONE_FILM_PICTURE_H = 2 * (PHONE_FILM_BOTTOM - PHONE_FILM_CENTRE)


def phone_film(d):
    top = PHONE_FILM_TOP - (PHONE_FILM_CENTRE - PHONE_FILM_PICTURE_H / 2)
    return at(0, top / 0.6, lenta(d, 1423, (PHONE_FILM_BOTTOM - PHONE_FILM_TOP) / 0.6))


def leiko_standing(d):
    return at(-12, 15, P.leiko_leg(d), 6) + at(12, 15, P.leiko_leg(d), -6) + at(0, -10, P.leiko_body(d))


def update_fon(d):
    """The plate of the update button, 300 x 130 about its centre, a rounded top."""
    out = [path("M-150,65 L-150,-20 Q-150,-65 -100,-65 L100,-65 Q150,-65 150,-20 L150,65 Z", d.lin("#ffd36e", "#f0953a"))]
    for x in (-120, 120):
        out.append(circle(x, -30, 9, d.lin("#ffffff", "#9fb2c8"), 4))
        out.append(circle(x, 36, 9, d.lin("#ffffff", "#9fb2c8"), 4))
    return "".join(out)


def update_button(d):
    arrow = "M-34,-8 A34,34 0 0 1 26,-22 L32,-40 L46,-4 L10,-4 L20,-16 A26,26 0 0 0 -24,-6 Z"
    return (P.round_button(d, ("#bfe9ff", "#4aa8f0"), 54) + path(arrow, "#ffffff", 4) + at(0, 0, path(arrow, "#ffffff", 4), 180))


def zaglushka(d):
    """A bolted plate over the right end of the upper film strip."""
    out = [rrect(-90, -135, 180, 270, 26, d.lin("#d9e4ef", "#8fa3ba"))]
    for x in (-60, 60):
        for y in (-105, 105):
            out.append(circle(x, y, 9, d.lin("#ffffff", "#9fb2c8"), 4))
    out.append(at(0, 0, P.gauge(d, 30), 0, 0.7, 0.7))
    return "".join(out)


def games_board(d):
    w, h = d.w / d.s - 20, d.h / d.s - 20
    return (rrect(-w / 2, -h / 2, w, h, 40, d.lin(*P.WOOD), 8) +
            rrect(-w / 2 + 24, -h / 2 + 24, w - 48, h - 48, 26, d.lin("#4b3b5e", "#2c2240"), 5))


def go_to_store(d):
    """The prompt of an empty My cartoons screen: a sign pointing to the catalogue."""
    return (rrect(-340, -170, 680, 340, 50, d.lin("#fff8e0", "#ffe6a8"), 8) +
            text(0, -70, "ЗДЕСЬ ПОКА ПУСТО!", 44, "#e0457b", line=0) +
            text(0, -10, "Загляни в каталог", 36, INK) +
            text(0, 36, "и скачай мультик", 36, INK) +
            at(0, 110, rrect(-170, -40, 340, 80, 40, d.lin("#b6f27a", "#4cc73a"), 6) +
               text(0, 14, "В КАТАЛОГ", 34, "#ffffff", line=6)) +
            at(-270, 110, P.leiko_body(d, arms=False), -10, 0.6, 0.6))


# ====================================================================== info screen

INFO = {
    TAB: dict(w=1280, h=800, s=1.0, shot=(82, 198, 560, 350), gauges=[(880, 745), (1098, 745)], note=(660, 170, 590, 340)),
    PH: dict(w=800, h=480, s=0.6, shot=(80, 237, 252, 157.5), gauges=[(440, 350), (560, 350)], note=(120, 40, 530, 150)),
    "854x480": dict(w=854, h=480, s=0.6, shot=(133, 237, 252, 157.5), gauges=[], note=(165, 34, 530, 162)),
}


def info_background(key):
    c = INFO[key]
    s = c["s"]
    k = 1 / s
    d = Doc(c["w"], c["h"], s)
    d.add(P.wall(d, c["w"] * k, c["h"] * k, (c["h"] - 80 * s) * k, ("#c8f0ff", "#7fc6f0")))
    x, y, w, h = c["shot"]
    d.add(rrect((x - 22 * s) * k, (y - 22 * s) * k, (w + 44 * s) * k, (h + 44 * s) * k, 34, d.lin("#ff9ec4", "#e0457b")))
    d.add(rrect(x * k - 4, y * k - 4, w * k + 8, h * k + 8, 10, "#2c3a5e", 5))
    nx, ny, nw, nh = c["note"]
    d.add(rrect(nx * k, ny * k, nw * k, nh * k, 30, "#fffdf0", 6, 'fill-opacity="0.9"'))
    for gx, gy in c["gauges"]:
        d.add(at(gx * k, gy * k, P.gauge(d)))
    if key == TAB:
        d.add(at(1190, 420, P.ceiling_lamp(d), 0, 0.01, 0.01))
    return d


def action_tab(d, colours, icon, w=300, h=130):
    """A tab stuck to the right edge; the key point is the middle of that edge."""
    return (path(f"M20,{-h / 2} L{-w + h / 2},{-h / 2} Q{-w},{-h / 2} {-w},0 Q{-w},{h / 2} {-w + h / 2},{h / 2} L20,{h / 2} Z",
                 d.lin(*colours)) + at(-w * 0.5, 0, icon) + shine(-w + 30, -h / 2 + 18, w * 0.5, 6, 0.5))


def icon_download(d):
    return (path("M-16,-44 L16,-44 L16,-4 L38,-4 L0,36 L-38,-4 L-16,-4 Z", "#ffffff", 5) +
            path("M-44,46 L44,46", "none", 8, 'stroke="#ffffff"'))


def icon_watch(d):
    return path("M-26,-40 L40,0 L-26,40 Z", "#ffffff", 6)


def icon_wait(d):
    return at(-60, 0, P.leiko_body(d, arms=False), 0, 0.55, 0.55)


def hanging_tag(d, colours, icon, w=140, h=170):
    """A tag hanging from the top edge on a string; the key point is its top centre."""
    return (path(f"M0,0 L0,{h * 0.25}", "none", 6) +
            rrect(-w / 2, h * 0.22, w, h * 0.74, 34, d.lin(*colours)) + at(0, h * 0.59, icon) +
            circle(0, h * 0.22, 8, "#ffffff", 4))


def side_tag(d, colours, icon, side, w=130, h=120):
    """A tab stuck to the left (side -1) or right (side 1) edge; key point: the edge middle."""
    if side == 1:
        shape = f"M20,{-h / 2} L{-w + 40},{-h / 2} Q{-w},{-h / 2} {-w},0 Q{-w},{h / 2} {-w + 40},{h / 2} L20,{h / 2} Z"
        cx = -w * 0.48
    else:
        shape = f"M-20,{-h / 2} L{w - 40},{-h / 2} Q{w},{-h / 2} {w},0 Q{w},{h / 2} {w - 40},{h / 2} L-20,{h / 2} Z"
        cx = w * 0.48
    return path(shape, d.lin(*colours)) + at(cx, 0, icon)


def icon_bin(d):
    return (rrect(-26, -22, 52, 58, 8, "#ffffff", 5) + rrect(-34, -34, 68, 12, 5, "#ffffff", 5) +
            path("M-10,-12 L-10,26 M10,-12 L10,26", "none", 5))


def icon_share(d):
    return (circle(-26, 0, 12, "#ffffff", 5) + circle(24, -26, 12, "#ffffff", 5) + circle(24, 26, 12, "#ffffff", 5) +
            path("M-14,-6 L12,-20 M-14,6 L12,20", "none", 6))


def icon_heart(filled):
    return path(heart_path(0, -4, 34), "#ff4d6d" if filled else "#ffffff", 6)


def size_fon(d):
    """The phones' size plate: a box icon on the left, the text area to its right."""
    return (rrect(0, -40, 700, 80, 40, d.lin("#fff8e0", "#ffe6a8"), 6) +
            at(56, 0, rrect(-30, -24, 60, 48, 8, d.lin(*P.WOOD), 5) + path("M-30,-8 L30,-8", "none", 5)) +
            text(160, 14, "", 10))


def up_and_down(d):
    return (rrect(-34, -70, 68, 140, 34, d.lin("#bfe9ff", "#4aa8f0"), 6) +
            path("M-18,-16 L0,-46 L18,-16 Z", "#ffffff", 4) + path("M-18,16 L0,46 L18,16 Z", "#ffffff", 4))


def mask(w, h):
    """The description box's mask: white shows, black hides; soft at the top and bottom."""
    d = Doc(w, h, 1.0)
    d.add(f'<rect x="0" y="0" width="{w}" height="{h}" fill="#000000"/>')
    d.add(f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" fill="{d.lin("#000000", "#ffffff", 0, 0, 0, 0.15)}"/>')
    d.add(f'<rect x="4" y="{h / 2}" width="{w - 8}" height="{h / 2 - 4}" fill="{d.lin("#ffffff", "#000000", 0, 0.7, 0, 1)}"/>')
    return d


def info():
    write(f"{TAB}/ru/info/fon.jpg", info_background(TAB))
    write(f"{PH}/ru/info/fon.jpg", info_background(PH))
    write("854x480/ru/info.jpg", info_background("854x480"))
    piece("info/download.png", 330, 150, 320, 75, lambda d: action_tab(d, ("#b6f27a", "#4cc73a"), icon_download(d)))
    piece("info/watch.png", 330, 150, 320, 75, lambda d: action_tab(d, ("#ffc98a", "#ff8a3d"), icon_watch(d)))
    piece("info/downloading.png", 330, 150, 320, 75, lambda d: action_tab(d, ("#e6dcf5", "#b9a6d8"), icon_wait(d)))
    piece("info/dot.png", 30, 30, 15, 15, lambda d: circle(0, 0, 10, "#ffffff", 5))
    piece("info/social.png", 150, 180, 75, 0, lambda d: hanging_tag(d, ("#bfe9ff", "#4aa8f0"), icon_share(d)), folders=(TAB,))
    piece("info/bin.png", 150, 180, 75, 0, lambda d: hanging_tag(d, ("#ff9a8a", "#e8434a"), icon_bin(d)), folders=(TAB,))
    piece("info/favourite_off.png", 150, 180, 75, 0, lambda d: hanging_tag(d, ("#ffe0ec", "#ff9ec4"), icon_heart(False)), folders=(TAB,))
    piece("info/favourite_on.png", 150, 180, 75, 0, lambda d: hanging_tag(d, ("#ffe0ec", "#ff9ec4"), icon_heart(True)), folders=(TAB,))
    piece("info/social.png", 160, 140, 140, 70, lambda d: side_tag(d, ("#bfe9ff", "#4aa8f0"), icon_share(d), 1), folders=(PH,))
    piece("info/bin.png", 160, 140, 140, 70, lambda d: side_tag(d, ("#ff9a8a", "#e8434a"), icon_bin(d), 1), folders=(PH,))
    piece("info/favourite_off.png", 160, 140, 10, 70, lambda d: side_tag(d, ("#ffe0ec", "#ff9ec4"), icon_heart(False), -1), folders=(PH,))
    piece("info/favourite_on.png", 160, 140, 10, 70, lambda d: side_tag(d, ("#ffe0ec", "#ff9ec4"), icon_heart(True), -1), folders=(PH,))
    piece("info/pointer1.png", 24, 60, 12, 58, P.pointer_needle)
    piece("info/pointer2.png", 24, 60, 12, 58, P.pointer_needle)
    piece("info/zaplatka_pointer.png", 320, 40, 160, 20, lambda d: P.pointer_cap(d, [-109, 109]), folders=(TAB,))
    piece("info/zaplatka_pointer.png", 320, 40, 160, 20, lambda d: P.pointer_cap(d, [-100, 100]), folders=(PH,))
    piece("info/size_fon.png", 710, 90, 4, 45, size_fon, folders=(PH,))
    piece("info/up_and_down.png", 80, 150, 40, 75, up_and_down, folders=(PH,))
    write(f"{PH}/ru/info/mask.png", mask(500, 80))


# ====================================================================== episodes and badges

def scene(d, n):
    """The picture of episode n in a 560 x 350 box."""
    out = []
    if n == 1:  # laboratory_day
        out.append(f'<rect width="560" height="350" fill="{d.lin("#8ee6dc", "#46b3b8")}"/>')
        out.append(at(420, 120, P.window(d, 150, 170)))
        out.append(f'<rect y="280" width="560" height="70" fill="{d.lin("#ffb86b", "#e07a3a")}"/>')
        out.append(at(120, 290, P.flask(d, P.GREEN, 0, 0.9)))
        out.append(at(200, 290, P.flask(d, P.ORANGE, 1, 0.8)))
        out.append(at(300, 230, P.leiko_body(d), 0, 1.1, 1.1))
        out.append(at(470, 290, P.flask(d, P.VIOLET, 2, 0.9)))
    elif n == 2:  # flying_flask
        out.append(f'<rect width="560" height="350" fill="{d.lin("#bff0ff", "#6fc3f0")}"/>')
        for cx, cy in ((100, 70), (420, 60), (300, 140)):
            out.append(at(cx, cy, P.smoke(d, 3)))
        out.append(path("M0,300 Q140,250 280,300 Q420,250 560,300 L560,350 L0,350 Z", d.lin("#b6f27a", "#4cc73a")))
        out.append(at(330, 190, path("M-50,-60 Q-120,-110 -130,-40 Q-90,-50 -50,-30 Z M50,-60 Q120,-110 130,-40 Q90,-50 50,-30 Z", "#ffffff") +
                      P.flask(d, P.BLUE, 1, 1.0), -15))
        out.append(at(150, 260, P.leiko_body(d), 10, 0.9, 0.9))
    elif n == 3:  # lost_lamp
        out.append(f'<rect width="560" height="350" fill="{d.lin("#4b3b7e", "#231a40")}"/>')
        out.append(path("M200,150 L560,60 L560,300 Z", "#fff6a8", 0, 'opacity="0.35"'))
        out.append(rrect(380, 200, 140, 110, 12, d.lin(*P.WOOD)))
        out.append(at(470, 190, P.wall_lamp(d), 0, 0.8, 0.8))
        out.append(at(180, 200, P.leiko_body(d), 0, 1.0, 1.0))
        out.append(at(230, 160, rrect(-10, -16, 60, 32, 10, d.lin(*P.METAL), 5), -15))
        out.append(path(star_points(80, 60, 12, 5), "#fff6a8", 0) + path(star_points(300, 40, 9, 4), "#fff6a8", 0))
    elif n == 4:  # robot_friend
        out.append(f'<rect width="560" height="350" fill="{d.lin("#ffe0ec", "#ffb0cf")}"/>')
        out.append(f'<rect y="290" width="560" height="60" fill="{d.lin("#ffb86b", "#e07a3a")}"/>')
        out.append(at(190, 215, P.leiko_body(d), 0, 1.05, 1.05))
        out.append(at(370, 215, P.kettlebot(d), 0, 0.8, 0.8))
        for x, y, s in ((280, 80, 26), (230, 50, 16), (330, 40, 18)):
            out.append(path(heart_path(x, y, s), "#ff4d6d", 5))
    elif n == 5:  # magic_smoke
        out.append(f'<rect width="560" height="350" fill="{d.lin("#d9b8ff", "#7a4ed0")}"/>')
        for i, c in enumerate(("#ff9ec4", "#9ff0c4", "#fff27a", "#bfe9ff")):
            out.append(f'<path d="M280,250 Q{180 + i * 60},{180 - i * 20} {120 + i * 100},{80 - i * 10}" fill="none" stroke="{c}" stroke-width="26" stroke-linecap="round" opacity="0.85"/>')
        out.append(at(280, 320, P.flask(d, P.VIOLET, 1, 1.1)))
        for x, y in ((90, 60), (470, 90), (400, 40), (150, 150)):
            out.append(path(star_points(x, y, 18, 8), "#fff27a", 4))
        out.append(at(470, 260, P.leiko_body(d), -10, 0.8, 0.8))
    else:  # green_guest
        out.append(f'<rect width="560" height="350" fill="{d.lin("#8ee6dc", "#46b3b8")}"/>')
        out.append(rrect(60, 60, 150, 250, 20, d.lin(*P.WOOD)))
        out.append(circle(185, 190, 10, "#ffd23f", 4))
        out.append(f'<rect y="300" width="560" height="50" fill="{d.lin("#ffb86b", "#e07a3a")}"/>')
        out.append(at(230, 210, P.blob(d, P.GREEN, 62, "smile"), 0, 1.0, 1.0))
        out.append(at(420, 230, P.leiko_body(d), 0, 1.0, 1.0))
    return "".join(out)


def episode_picture(n, w, h, frame):
    d = Doc(w, h, 1.0)
    inner = (f'<svg x="0" y="0" width="{w}" height="{h}" viewBox="0 0 560 350" preserveAspectRatio="xMidYMid slice">'
             f'{scene(d, n)}</svg>')
    if frame:
        clip = d.uid("c")
        d.defs.append(f'<clipPath id="{clip}"><rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="{h * 0.08:.1f}"/></clipPath>')
        d.add(f'<g clip-path="url(#{clip})">{inner}</g>')
        d.add(f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="{h * 0.08:.1f}" fill="none" stroke="{INK}" stroke-width="{max(3, w / 60):.1f}"/>')
    else:
        d.add(inner)
    return d


def badge(kind, w, h, line=None):
    """A tile-sized overlay: the mark sits in the tile's top-right corner. The pick mark, which
    a queued tile shows, also lays a plate under the tile's progress line (`line`: its box x, y,
    w, h in picture pixels and the plate's colour), so the line reads on any picture."""
    d = Doc(w, h, w / 300)
    if kind == "pick" and line:
        box, colour = line
        x, y, lw, lh = (v * 300 / w for v in box)
        pad = 6
        d.add(rrect(x - pad, y - pad / 2, lw + 2 * pad, lh + pad, (lh + pad) / 2, colour, 3, 'fill-opacity="0.8"'))
    if kind == "love":
        d.add(at(250, 46, path(heart_path(0, 0, 30), d.lin("#ff9ec4", "#ff2d5a"), 6)))
    elif kind == "pick":
        d.add(at(252, 46, P.round_button(d, ("#b6f27a", "#4cc73a"), 34) + P.tick(d, 0.6)))
    else:
        d.add(at(250, 48, path(star_points(0, 0, 44, 22), d.lin("#fff27a", "#ffb020"), 6) +
                 text(0, 7, "NEW", 18, "#e0457b")))
        d.add(at(68, 26, rrect(-60, -18, 120, 36, 18, d.lin("#ff9ec4", "#e0457b"), 5) + text(0, 8, "НОВИНКА", 20, "#ffffff")))
    return d


# The seeded episodes' pictures, in the sizes the demo content uses for its device classes too
# (iPad for the tablet, iPhone for the phones): (thumbnail w, h), (screenshot w, h).
# - Thumbnails: each queued tile's progress line (at x + 180, y + 166 on the tablet; x + 230,
#   y + 230 at the phones' tile scale of 1.4) and its longest text, "Загрузка (100%)", lie on
#   the tile; the phones' tiles (shown 462 x 308) fill their strip of 350 down to the update
#   button's plate (from y 402), the tablet's (360 x 225) their strips of 230.
# - Screenshots: the frame that the info screen's background draws (560 x 350 on the tablet;
#   252 x 157.5 on the phones, which show the picture at 0.75).
EPISODE_PICTURES = {TAB: ((360, 225), (560, 350)), PH: ((330, 220), (336, 210))}
# Where the progress line stands on a tile, in thumbnail pixels, at its longest text: the
# layout's offset and font size over the tile's scale (1 on the tablet, 1.4 on the phones).
# Its plate takes the colour the line's text stands out on (white on the tablet, ink on the phones).
PROGRESS_LINE = {TAB: ((180, 166, 166, 26), "#3b2447"), PH: ((230 / 1.4, 230 / 1.4, 130 / 1.4, 21 / 1.4), "#fffbe6")}


def episodes():
    for dev, ((tw, th), (sw, sh)) in EPISODE_PICTURES.items():
        for n in range(1, 7):
            write(f"{dev}/ru/forcopy/{n}.res", episode_picture(n, tw, th, True))
            write(f"{dev}/ru/forcopy/{n}_1.res", episode_picture(n, sw, sh, False))
        for kind in ("love", "pick", "new"):
            write(f"{dev}/ru/forcopy/{kind}.res", badge(kind, tw, th, PROGRESS_LINE[dev]))


# ====================================================================== splash, share pictures, banners

def splash(key, w, h):
    s = h / 800
    d = Doc(w, h, s)
    k = 1 / s
    d.add(f'<rect width="{w * k}" height="{h * k}" fill="{d.rad("#fff6a8", "#ff9ec4", cx=0.5, cy=0.45, r=0.8)}"/>')
    for i in range(16):
        a = i * 360 / 16
        d.add(f'<path d="M0,0 L{1400 * math.cos(math.radians(a)):.0f},{1400 * math.sin(math.radians(a)):.0f} '
              f'L{1400 * math.cos(math.radians(a + 10)):.0f},{1400 * math.sin(math.radians(a + 10)):.0f} Z" '
              f'fill="#ffffff" opacity="0.18" transform="translate({w * k / 2},{380})"/>')
    cx = w * k / 2
    d.add(at(cx - 330, 640, P.flask(d, P.GREEN, 0, 1.2)))
    d.add(at(cx + 330, 640, P.flask(d, P.VIOLET, 1, 1.2)))
    d.add(at(cx - 200, 580, P.blob(d, P.GREEN, 50), -10))
    d.add(at(cx + 200, 590, P.kettlebot(d), 0, 0.8, 0.8))
    d.add(at(cx, 560, P.leiko_body(d), 0, 1.6, 1.6))
    d.add(text(cx, 320, "Lumetta", 190, "#ffd23f", line=22))
    d.add(text(cx, 320, "Lumetta", 190, "#ffe66b"))
    d.add(text(cx, 400, "мультики из лаборатории", 44, "#ffffff", line=9))
    return d


def share_picture(net):
    """The posting form of a network: title bar with a close cross, text area, send button.

    Drawn in a 365 x 324 frame, the proportions the share window's areas are cut by."""
    c1, c2, _ = SOCIAL[net]
    d = Doc(438, 389, 1.2)
    out = [rrect(3, 3, 359, 318, 26, "#ffffff", 5),
           path("M3,29 Q3,3 29,3 L336,3 Q362,3 362,29 L362,60 L3,60 Z", d.lin(c1, c2), 5),
           path("M38,19 L62,43 M62,19 L38,43", "none", 6, 'stroke="#ffffff"'),
           text(205, 41, "Facebook" if net == "fb" else "ВКонтакте", 22, "#ffffff"),
           rrect(16.5, 68, 332, 192.6, 12, "#f4f6fb", 3),
           text(30, 96, "Напиши что-нибудь...", 15, "#9aa3b5", "start", "normal"),
           rrect(87.5, 264.8, 190, 38.2, 19, d.lin(c1, c2), 4),
           text(182.5, 290, "Отправить", 18, "#ffffff")]
    d.add("".join(out))
    return d


# The cross-promotion pictures per profile (w, h). The banner sets its slanted text by the
# picture's height (h / 1.6 wide, at h / 19 and h / 20) over the picture's inner part, so a
# narrow, tall picture keeps picture and text in the corner, clear of the buttons beside it:
# on the tablet left of the catalogue (x 220) and on the phones left of it too (x 118), and on
# the right clear of My cartoons and the ad banner.
MORE_INFO = {TAB: (200, 280), PH: (100, 166)}


def more_info(n, w, h):
    """A cross-promotion picture for the bottom-right corner (mirrored for the left one), with
    a band for the slanted text centred at (0.45 w, 0.43 h) and turned by -50 degrees."""
    s = h / 300
    d = Doc(w, h, s)
    k = 1 / s  # picture units -> drawing units
    W, H = w * k, h * k
    c = (("#9ff0c4", "#2fb87a"), ("#ffc98a", "#ff8a3d"))[n - 1]
    d.add(f'<circle cx="{W + 30}" cy="{H + 40}" r="{math.hypot(W, H) * 0.92:.0f}" fill="{d.lin(c[0], c[1])}" stroke="{INK}" stroke-width="6"/>')
    band = f"translate({0.45 * W},{0.43 * H}) rotate(-50)"
    bw, bh = 0.7 * H, 0.42 * H
    d.add(f'<g transform="{band}"><rect x="{-bw / 2}" y="{-bh / 2}" width="{bw}" height="{bh}" rx="30" fill="#3b2447" fill-opacity="0.82" stroke="#ffffff" stroke-width="4"/></g>')
    creature = P.blob(d, (c[0], c[1]), 56, "smile", 6) if n == 1 else P.tuvik(d)
    d.add(at(W - 62, H - 80, creature, -12, 0.7, 0.7))
    d.add(at(W - 34, 40, path(star_points(0, 0, 20, 9), "#fff27a", 5)))
    return d


def extras():
    write(f"{TAB}/ru/splash.jpg", splash(TAB, 1280, 800))
    write(f"{PH}/ru/splash.jpg", splash(PH, 800, 480))
    write("854x480/ru/splash.jpg", splash("854x480", 854, 480))
    write("ru.fb.share.png", share_picture("fb"))
    write("ru.vk.share.png", share_picture("vk"))
    for dev, (w, h) in MORE_INFO.items():
        for n in (1, 2):
            write(f"{dev}/MoreInfo/{n}.png", more_info(n, w, h))


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    home()
    list_pieces()
    info()
    episodes()
    extras()


if __name__ == "__main__":
    main()
