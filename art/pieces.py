"""The pieces of the laboratory, each drawn about its key point in tablet units."""

import math

from draw import (INK, LINE, at, circle, ellipse, face, gear_path, heart_path, path, rrect, shine,
                  star_points, text)

YELLOW = ("#fff27a", "#ffc21a")
GREEN = ("#b6f27a", "#4cc73a")
VIOLET = ("#d9b8ff", "#9a5ef0")
ORANGE = ("#ffc98a", "#ff8a3d")
BLUE = ("#bfe9ff", "#4aa8f0")
METAL = ("#f2f6fb", "#9fb2c8")
WOOD = ("#f7b26a", "#c9733a")
RED = ("#ff9a8a", "#e8434a")


# ---------------------------------------------------------------- lamps

def ceiling_lamp(d, lit=False, glow=120):
    """Hangs from the ceiling; the bulb sits at the key point. Lit, its light reaches `glow`
    below the bulb, so a picture of it can be kept clear of what lies under the lamp."""
    out = []
    if lit:
        k = glow / 120
        out.append(f'<circle cx="0" cy="10" r="{glow}" fill="{d.rad("#fff6a8", "#fff6a8", 0.75, 0)}"/>')
        out.append(path(f"M-70,10 L{-150 * k:.1f},{10 + 110 * k:.1f} L{150 * k:.1f},{10 + 110 * k:.1f} L70,10 Z",
                        d.lin("#fff6a8", "#fff6a8"), 0, 'opacity="0.35"'))
    else:
        out.append(f'<line x1="0" y1="-120" x2="0" y2="-34" stroke="{INK}" stroke-width="6"/>')
        out.append(path("M-56,6 Q-50,-34 0,-36 Q50,-34 56,6 Z", d.lin("#ff8fb0", "#e0457b")))
        out.append(shine(-36, -20, 22, 18))
    out.append(circle(0, 14, 20, d.rad("#ffffff", "#ffe14d") if lit else d.lin("#fffbe6", "#d8d0b0"), LINE * 0.8))
    if lit:
        out.append(path("M-56,6 Q-50,-34 0,-36 Q50,-34 56,6 Z", d.lin("#ffb3cb", "#ff6f9c")))
        out.append(shine(-36, -20, 22, 18, 0.7))
    return "".join(out)


def wall_lamp(d, lit=False, glow=125):
    """A sconce on the wall: a glass globe at the key point, the bracket to its right."""
    out = []
    if lit:
        out.append(f'<circle cx="0" cy="0" r="{glow}" fill="{d.rad("#fff6a8", "#fff6a8", 0.8, 0)}"/>')
    else:
        out.append(path("M20,-30 Q60,-40 60,-80 L76,-80 L76,10 L60,10 Q60,-20 24,-16", d.lin(*METAL)))
        out.append(rrect(-26, 26, 52, 20, 8, d.lin(*METAL)))
    out.append(circle(0, 0, 34, d.rad("#ffffff", "#ffd93d") if lit else d.rad("#f4fbff", "#c6dbe8"), LINE))
    out.append(path("M-10,12 Q0,-14 10,12", "none", 4))
    out.append(shine(-22, -14, 16, 14, 0.8 if lit else 0.5))
    return "".join(out)


def desk_lamp(d, lit=False):
    """A bent desk lamp: the shade's bulb at the key point, its arm and foot below to the right."""
    out = []
    if lit:
        out.append(f'<circle cx="0" cy="10" r="120" fill="{d.rad("#fff6a8", "#fff6a8", 0.8, 0)}"/>')
        out.append(path("M-40,20 L-110,130 L80,130 L40,20 Z", "#fff6a8", 0, 'opacity="0.3"'))
    else:
        out.append(path("M20,-20 L66,20 L40,62", "none", 12))
        out.append(path("M20,-20 L66,20 L40,62", "none", 5, 'stroke="#9fb2c8"'))
        out.append(ellipse(40, 64, 46, 10, d.lin(*METAL)))
        out.append(circle(66, 20, 9, d.lin(*METAL), 4))
    out.append(ellipse(0, 18, 22, 10, d.rad("#ffffff", "#ffe14d") if lit else "#f0ecd8", 4))
    out.append(path("M-46,16 Q-44,-34 0,-36 Q44,-34 46,16 Z", d.lin("#9ff0c4", "#2fb87a")))
    out.append(shine(-30, -18, 20, 14, 0.6))
    return "".join(out)


LAMPS = {"svet1": wall_lamp, "svet2": desk_lamp, "svet3": ceiling_lamp}


# ---------------------------------------------------------------- monitors

MON_W, MON_H = 168, 84


def monitor_frame(d, wave=0):
    """A console monitor; the dark screen of MON_W x MON_H is centred on the key point."""
    w, h = MON_W, MON_H
    out = [rrect(-w / 2 - 16, -h / 2 - 14, w + 32, h + 28, 16, d.lin("#ffd36e", "#f0953a")),
           rrect(-w / 2, -h / 2, w, h, 10, d.lin("#34495e", "#1f2d3a"), 4)]
    out.append(circle(w / 2 + 8, h / 2 + 6, 4, "#ff5c5c", 2))
    return "".join(out)


def monitor_screen(d, kind=1):
    """The lit screen, exactly the size of the dark screen."""
    w, h = MON_W, MON_H
    out = [rrect(-w / 2, -h / 2, w, h, 10, d.lin("#a8fff0", "#3fc6e8"), 4)]
    if kind == 1:
        out.append(path(f"M{-w / 2 + 8},0 L-40,0 L-28,-26 L-14,26 L0,-30 L14,18 L26,0 L{w / 2 - 8},0",
                        "none", 5, 'stroke="#1f7a6e"'))
    elif kind == 2:
        for a in (0, 60, 120):
            out.append(f'<ellipse cx="0" cy="0" rx="46" ry="14" fill="none" stroke="#1f7a6e" stroke-width="4" transform="rotate({a})"/>')
        out.append(circle(0, 0, 9, "#ff6f9c", 3))
    else:
        for i, hh in enumerate((20, 44, 30, 56, 36)):
            out.append(rrect(-58 + i * 24, h / 2 - 10 - hh, 16, hh, 4, "#ffd23f", 3))
    out.append(f'<rect x="{-w / 2 + 6}" y="{-h / 2 + 6}" width="{w - 12}" height="14" rx="6" fill="#ffffff" opacity="0.3"/>')
    return "".join(out)


# ---------------------------------------------------------------- smoke and the stove

def smoke(d, k):
    r = (34, 44, 58, 74)[k - 1]
    out = []
    for dx, dy, rr in ((-0.5, 0.15, 0.62), (0.45, 0.2, 0.6), (0, -0.2, 0.75), (-0.1, 0.3, 0.55)):
        out.append(circle(dx * r, dy * r, rr * r, d.rad("#ffffff", "#e3dcf0"), 5, 'stroke="#9b8cb0"'))
    out.append(circle(0, -0.2 * r, 0.7 * r, "#ffffff", 0, 'opacity="0.55"'))
    return "".join(out)


def stove(d):
    """A pot-bellied furnace; its chimney mouth is at the key point, the smoke rises from it."""
    out = [rrect(-18, 0, 36, 120, 6, d.lin(*METAL)),
           rrect(-26, -8, 52, 18, 6, d.lin("#c9d6e3", "#7d8fa3")),
           ellipse(0, 200, 78, 80, d.lin("#7d6b8f", "#4b3b5e")),
           rrect(-34, 180, 68, 46, 14, d.rad("#fff27a", "#ff6a2a")),
           path("M-20,222 Q-10,190 0,210 Q10,186 20,222 Z", "#ffd23f", 3),
           rrect(-90, 272, 180, 24, 10, d.lin("#5e4b73", "#3b2d4b"))]
    out.append(shine(-58, 160, 30, 30, 0.3))
    return "".join(out)


# ---------------------------------------------------------------- figures

def leiko_body(d, arms=True):
    """The yellow Leiko: a round body centred at the key point, hips 15 below it."""
    out = []
    if arms:
        out.append(path("M-44,6 Q-74,20 -70,44", "none", 12))
        out.append(path("M-44,6 Q-74,20 -70,44", "none", 6, f'stroke="{YELLOW[1]}"'))
        out.append(path("M44,6 Q74,20 70,44", "none", 12))
        out.append(path("M44,6 Q74,20 70,44", "none", 6, f'stroke="{YELLOW[1]}"'))
    out.append(path("M-6,-52 Q-18,-80 -4,-86 M6,-52 Q20,-78 34,-76", "none", 6))
    out.append(circle(-4, -88, 7, "#ff6f9c", 4))
    out.append(circle(34, -77, 7, "#4aa8f0", 4))
    out.append(ellipse(0, 0, 50, 54, d.rad(YELLOW[0], YELLOW[1], cx=0.4, cy=0.35, r=0.7)))
    out.append(face(0, -8, 40))
    out.append(shine(-34, -30, 16, 16, 0.6))
    return "".join(out)


def leiko_leg(d):
    """A leg hanging from the hip at the key point (top centre)."""
    return (path("M0,8 L0,46", "none", 16) + path("M0,4 L0,46", "none", 8, f'stroke="{YELLOW[1]}"') +
            path("M-12,44 Q-12,60 4,60 L18,60 Q22,50 12,44 Z", d.lin("#ff8fb0", "#e0457b"), 5))


def leiko_swing(d):
    """The phone's hanging Leiko: holding a rope that runs up to the ceiling patch at the top left."""
    out = [path("M-62,-140 L-40,-40", "none", 10, 'stroke="#c9733a"'),
           path("M-62,-140 L-40,-40", "none", 4, 'stroke="#f7b26a"')]
    out.append(path("M-40,-36 Q-46,-14 -30,4", "none", 12))
    out.append(path("M-40,-36 Q-46,-14 -30,4", "none", 6, f'stroke="{YELLOW[1]}"'))
    out.append(circle(-40, -40, 10, YELLOW[0], 5))
    out.append(at(-12, 60, leiko_leg(d), 8))
    out.append(at(12, 60, leiko_leg(d), -8))
    out.append(leiko_body(d, arms=False))
    out.append(path("M44,6 Q72,26 60,50", "none", 12))
    out.append(path("M44,6 Q72,26 60,50", "none", 6, f'stroke="{YELLOW[1]}"'))
    return out and "".join(out)


def ceiling_patch(d):
    """The bolted plate that holds the rope; the key point is its top centre."""
    out = [rrect(-50, 0, 100, 52, 14, d.lin(*METAL))]
    for x in (-32, 32):
        out.append(circle(x, 26, 7, d.lin("#ffffff", "#9fb2c8"), 4))
    out.append(rrect(-12, 30, 24, 30, 8, d.lin("#c9d6e3", "#7d8fa3"), 5))
    return "".join(out)


def blob(d, colours, r=62, mood="smile", bumps=9):
    """A round virus: knobbly feelers around a soft body."""
    out = []
    for i in range(bumps):
        a = math.radians(i * 360 / bumps - 90)
        x1, y1 = r * 0.85 * math.cos(a), r * 0.85 * math.sin(a)
        x2, y2 = (r + 24) * math.cos(a), (r + 24) * math.sin(a)
        out.append(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{INK}" stroke-width="8" stroke-linecap="round"/>')
        out.append(circle(x2, y2, 10, colours[1], 5))
    out.append(circle(0, 0, r, d.rad(colours[0], colours[1], cx=0.4, cy=0.35, r=0.7)))
    for sx, sy, sr in ((-0.45, 0.35, 0.12), (0.5, 0.45, 0.09), (0.2, -0.55, 0.08)):
        out.append(f'<circle cx="{sx * r:.1f}" cy="{sy * r:.1f}" r="{sr * r:.1f}" fill="{colours[1]}" opacity="0.6"/>')
    out.append(face(0, -4, r * 0.8, mood))
    out.append(shine(-r * 0.65, -r * 0.3, r * 0.3, r * 0.3, 0.6))
    return "".join(out)


def arm(d, colour, dirx=1):
    """An arm from the shoulder at the key point, reaching up and out; a mitten at its end."""
    x, y = 70 * dirx, -64
    return (path(f"M0,0 Q{34 * dirx},-6 {x},{y}", "none", 20) +
            path(f"M0,0 Q{34 * dirx},-6 {x},{y}", "none", 10, f'stroke="{colour}"') +
            circle(x, y - 4, 17, "#ffffff", 5) +
            ellipse(x - 12 * dirx, y - 18, 6, 9, "#ffffff", 4))


def leiko2(d):
    """Leiko's friend in goggles, sitting; its waving arm is a separate piece at its left shoulder."""
    out = [ellipse(0, 54, 70, 14, "#000000", 0, 'opacity="0.15"')]
    out.append(at(-20, 44, leiko_leg(d), 60))
    out.append(at(20, 44, leiko_leg(d), -60))
    out.append(ellipse(0, 0, 58, 56, d.rad("#ffe9a0", "#ffb020", cx=0.4, cy=0.35, r=0.7)))
    out.append(face(0, 0, 42))
    out.append(path("M-58,-22 Q0,-40 58,-22", "none", 8))
    for x in (-22, 22):
        out.append(circle(x, -26, 16, d.rad("#dff8ff", "#6fc3f0"), 6))
    out.append(path("M40,10 Q70,20 64,44", "none", 12))
    out.append(path("M40,10 Q70,20 64,44", "none", 6, 'stroke="#ffb020"'))
    return "".join(out)


def virus3(d):
    return blob(d, ORANGE, 54, "o", 8)


def kettlebot(d):
    """The kettle robot: a shiny kettle body on wheels, spout to the left, a screen face."""
    out = [ellipse(0, 92, 80, 14, "#000000", 0, 'opacity="0.15"')]
    for x in (-44, 44):
        out.append(circle(x, 80, 16, d.lin("#5e4b73", "#3b2d4b")))
    out.append(path("M-62,10 Q-108,-8 -112,-40 L-96,-44 Q-88,-14 -58,-8 Z", d.lin(*METAL)))
    out.append(path("M58,-20 Q104,-20 100,20 Q96,50 60,44", "none", 14))
    out.append(path("M58,-20 Q104,-20 100,20 Q96,50 60,44", "none", 6, 'stroke="#9fb2c8"'))
    out.append(path("M-72,70 Q-80,-46 0,-50 Q80,-46 72,70 Z", d.lin(*METAL)))
    out.append(path("M-44,-52 Q0,-88 44,-52 Z", d.lin("#ff8fb0", "#e0457b")))
    out.append(circle(0, -80, 12, d.lin("#ffd36e", "#f0953a"), 5))
    out.append(rrect(-46, -28, 92, 60, 16, d.lin("#34495e", "#1f2d3a"), 5))
    for x in (-20, 20):
        out.append(rrect(x - 8, -14, 16, 20, 6, "#7ff0ff", 0))
    out.append(path("M-14,16 Q0,26 14,16", "none", 4, 'stroke="#7ff0ff"'))
    out.append(shine(-60, 0, 18, 40, 0.6))
    return "".join(out)


def person(d, coat="#ffffff", hair="#8a4b2a", skin="#ffd9b3", beard=False):
    """A scientist in a lab coat, standing on the key point's level (centre of the figure)."""
    out = [ellipse(0, 110, 56, 12, "#000000", 0, 'opacity="0.15"')]
    for x in (-18, 18):
        out.append(rrect(x - 11, 60, 22, 50, 8, "#4a5a8a", 5))
        out.append(ellipse(x, 110, 18, 9, INK, 0))
    out.append(path("M-46,70 Q-50,-10 0,-14 Q50,-10 46,70 Z", coat))
    out.append(path("M0,-12 L0,70", "none", 4))
    out.append(circle(-12, 20, 4, "#4aa8f0", 3))
    out.append(rrect(14, 10, 20, 26, 4, "#ff8fb0", 4))
    out.append(path("M-44,0 Q-70,30 -56,60", "none", 18))
    out.append(path("M-44,0 Q-70,30 -56,60", "none", 10, f'stroke="{coat}"'))
    out.append(path("M44,0 Q72,20 62,-14", "none", 18))
    out.append(path("M44,0 Q72,20 62,-14", "none", 10, f'stroke="{coat}"'))
    out.append(circle(62, -22, 10, skin, 5))
    out.append(circle(0, -52, 40, skin))
    out.append(path("M-40,-60 Q-36,-100 0,-96 Q40,-100 40,-60 Q20,-80 0,-72 Q-20,-80 -40,-60 Z", hair))
    out.append(face(0, -48, 30))
    if beard:
        out.append(path("M-28,-40 Q-30,0 0,6 Q30,0 28,-40 Q0,-20 -28,-40 Z", "#ffffff"))
        out.append(path("M-10,-30 Q0,-24 10,-30", "none", 4))
    out.append(path("M-30,-70 L30,-70", "none", 6))
    for x in (-14, 14):
        out.append(circle(x, -70, 12, d.rad("#dff8ff", "#6fc3f0"), 5))
    return "".join(out)


def tuvik(d):
    """Tuvik, a round blue helper; its waving arm is a separate piece at the right shoulder."""
    out = [ellipse(0, 118, 80, 14, "#000000", 0, 'opacity="0.15"')]
    for x in (-28, 28):
        out.append(rrect(x - 14, 70, 28, 46, 10, d.lin("#4aa8f0", "#2a6fc0"), 5))
        out.append(ellipse(x, 116, 22, 10, INK, 0))
    out.append(path("M-60,-30 Q-96,10 -70,44", "none", 20))
    out.append(path("M-60,-30 Q-96,10 -70,44", "none", 10, 'stroke="#4aa8f0"'))
    out.append(circle(-70, 48, 15, "#ffffff", 5))
    out.append(ellipse(0, 0, 74, 86, d.rad("#bfe9ff", "#3c8fe0", cx=0.4, cy=0.3, r=0.75)))
    out.append(path("M-20,-84 Q-30,-120 -10,-124 M20,-84 Q34,-116 50,-110", "none", 6))
    out.append(circle(-10, -126, 9, "#ffd23f", 4))
    out.append(circle(50, -110, 9, "#ff6f9c", 4))
    out.append(ellipse(0, 36, 40, 30, "#e8f6ff", 4))
    out.append(face(0, -26, 50))
    out.append(shine(-50, -40, 22, 26, 0.6))
    return "".join(out)


# ---------------------------------------------------------------- furniture of the home scene

def cabinet(d):
    """The catalogue cabinet: drawers of film reels. Key point: its centre; 240 x 560."""
    out = [rrect(-120, -280, 240, 560, 24, d.lin(*WOOD)),
           rrect(-104, -250, 208, 40, 12, d.lin("#ffe6a8", "#ffc65c"), 4),
           text(0, -221, "КАТАЛОГ", 26, "#8a3a10")]
    for i in range(4):
        y = -190 + i * 112
        out.append(rrect(-100, y, 200, 98, 16, d.lin("#ffd08a", "#e88f3e"), 5))
        out.append(circle(-38, y + 49, 32, d.lin("#5e4b73", "#3b2d4b"), 5))
        for k in range(6):
            a = math.radians(k * 60)
            out.append(f'<circle cx="{-38 + 18 * math.cos(a):.1f}" cy="{y + 49 + 18 * math.sin(a):.1f}" r="6" fill="#d9cfe6"/>')
        out.append(rrect(16, y + 38, 64, 22, 10, d.lin(*METAL), 4))
    out.append(shine(-100, -160, 20, 200, 0.25))
    return "".join(out)


def tv(d):
    """The My cartoons television. Key point: centre of the screen; 300 x 270 with legs."""
    out = [path("M-90,110 L-120,170 M90,110 L120,170", "none", 10),
           rrect(-150, -120, 300, 240, 40, d.lin("#ff9ec4", "#e0457b")),
           rrect(-118, -92, 200, 160, 26, d.lin("#5b6f9e", "#2c3a5e"), 5),
           path("M-40,-40 L10,-12 L-40,16 Z", "#ffffff", 5),
           path(heart_path(60, -50, 18), "#ff4d6d", 4)]
    for y in (-60, -10):
        out.append(circle(118, y, 14, d.lin("#ffd36e", "#f0953a"), 4))
    out.append(rrect(104, 30, 28, 50, 8, d.lin(*METAL), 4))
    out.append(path("M-40,-120 L-80,-190 M40,-120 L80,-190", "none", 6))
    out.append(circle(-80, -194, 10, "#ffd23f", 4))
    out.append(circle(80, -194, 10, "#ffd23f", 4))
    out.append(text(-18, 100, "МОИ МУЛЬТИКИ", 22, "#ffffff", line=5))
    return "".join(out)


def board(d):
    """The did-you-know blackboard with a big question mark. Key point: its centre; 220 x 180."""
    return (rrect(-110, -90, 220, 180, 18, d.lin(*WOOD)) +
            rrect(-94, -74, 188, 148, 10, d.lin("#3f8f6a", "#2a6b4e"), 4) +
            text(-40, 34, "?", 110, "#fff6d0") +
            text(40, -10, "А", 40, "#ffd1e0") + text(52, 50, "Б", 34, "#c8f0ff") +
            path("M-70,70 L-30,70", "none", 8, 'stroke="#ffffff"'))


def gear_panel(d):
    """The settings panel: a big gear in a round frame. Key point: its centre; 150 x 150."""
    return (circle(0, 0, 74, d.lin(*METAL)) +
            path(gear_path(0, 0, 52, 9), d.lin("#ffd36e", "#f0953a"), 5) +
            circle(0, 0, 18, "#ffffff", 5) +
            path(gear_path(48, 44, 22, 7), d.lin("#9ff0c4", "#2fb87a"), 4) + circle(48, 44, 7, "#ffffff", 3))


def flask(d, colour, kind=0, s=1.0):
    """A glass vessel standing on the key point (its bottom centre)."""
    liquid = d.lin(colour[0], colour[1])
    if kind == 0:
        body = f"M{-12 * s},{-110 * s} L{-12 * s},{-60 * s} L{-50 * s},{-8 * s} Q{-54 * s},0 {-40 * s},0 L{40 * s},0 Q{54 * s},0 {50 * s},{-8 * s} L{12 * s},{-60 * s} L{12 * s},{-110 * s} Z"
        liq = f"M{-36 * s},{-26 * s} L{36 * s},{-26 * s} L{48 * s},{-8 * s} Q{50 * s},{-2 * s} {40 * s},{-2 * s} L{-40 * s},{-2 * s} Q{-50 * s},{-2 * s} {-48 * s},{-8 * s} Z"
    elif kind == 1:
        body = f"M{-14 * s},{-110 * s} L{-14 * s},{-76 * s} Q{-56 * s},{-70 * s} {-56 * s},{-36 * s} Q{-56 * s},0 0,0 Q{56 * s},0 {56 * s},{-36 * s} Q{56 * s},{-70 * s} {14 * s},{-76 * s} L{14 * s},{-110 * s} Z"
        liq = f"M{-52 * s},{-40 * s} Q0,{-30 * s} {52 * s},{-40 * s} Q{54 * s},{-2 * s} 0,{-3 * s} Q{-54 * s},{-2 * s} {-52 * s},{-40 * s} Z"
    else:
        body = f"M{-22 * s},{-120 * s} L{22 * s},{-120 * s} L{22 * s},{-6 * s} Q{22 * s},0 {16 * s},0 L{-16 * s},0 Q{-22 * s},0 {-22 * s},{-6 * s} Z"
        liq = f"M{-20 * s},{-60 * s} L{20 * s},{-60 * s} L{20 * s},{-4 * s} L{-20 * s},{-4 * s} Z"
    out = [path(body, "#e8fbff", LINE, 'fill-opacity="0.75"'), path(liq, liquid, 0),
           path(body, "none", LINE)]
    out.append(circle(-10 * s, -40 * s, 5 * s, "#ffffff", 0, 'opacity="0.8"'))
    out.append(circle(8 * s, -52 * s, 3.5 * s, "#ffffff", 0, 'opacity="0.8"'))
    out.append(rrect(-16 * s, -122 * s, 32 * s, 12 * s, 4, d.lin("#c9733a", "#8a4b2a"), 4))
    return "".join(out)


def bottle(d):
    """The big tappable bottle with a pink potion. Key point: its bottom centre; 110 x 220."""
    out = [path("M-20,-200 L-20,-150 Q-55,-130 -55,-90 L-55,-12 Q-55,0 -42,0 L42,0 Q55,0 55,-12 L55,-90 Q55,-130 20,-150 L20,-200 Z",
                "#e8fbff", LINE, 'fill-opacity="0.8"'),
           path("M-51,-80 Q0,-66 51,-80 L51,-12 Q51,-4 42,-4 L-42,-4 Q-51,-4 -51,-12 Z", d.lin("#ff9ec4", "#e0457b"), 0),
           path("M-20,-200 L-20,-150 Q-55,-130 -55,-90 L-55,-12 Q-55,0 -42,0 L42,0 Q55,0 55,-12 L55,-90 Q55,-130 20,-150 L20,-200 Z",
                "none", LINE),
           rrect(-26, -222, 52, 26, 8, d.lin("#c9733a", "#8a4b2a"), 5),
           rrect(-40, -64, 80, 40, 8, "#fff6d0", 4),
           path(star_points(0, -44, 14, 6), "#ffd23f", 3),
           shine(-40, -120, 14, 30, 0.7)]
    return "".join(out)


def table(d, w, h=20):
    """A lab table whose top surface is at the key point, width w."""
    return (rrect(-w / 2, 0, w, h + 12, 10, d.lin(*WOOD)) +
            rrect(-w / 2 + 20, h + 10, 20, 140, 6, d.lin("#c9733a", "#8a4b2a"), 5) +
            rrect(w / 2 - 40, h + 10, 20, 140, 6, d.lin("#c9733a", "#8a4b2a"), 5))


def console(d, w, h):
    """The long control desk along the bottom. Key point: its top-left corner."""
    out = [rrect(0, 0, w, h + 20, 22, d.lin("#8fd0ff", "#4a86d8"))]
    for i in range(int(w // 60)):
        x = 30 + i * 60
        if i % 3 == 0:
            out.append(circle(x, 34, 10, ("#ff6f9c", "#ffd23f", "#7ed957")[i % 3 if i % 2 else (i // 3) % 3], 4))
    return "".join(out)


def pipe(d, points, width=34, colour=METAL):
    pts = " L".join(f"{x},{y}" for x, y in points)
    return (f'<path d="M{pts}" fill="none" stroke="{INK}" stroke-width="{width + 12}" stroke-linejoin="round" stroke-linecap="round"/>'
            f'<path d="M{pts}" fill="none" stroke="{colour[1]}" stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round"/>'
            f'<path d="M{pts}" fill="none" stroke="{colour[0]}" stroke-width="{width / 3:.1f}" stroke-linejoin="round" stroke-linecap="round" opacity="0.8" transform="translate(-4,-4)"/>')


def gauge(d, needle=None):
    """A round dial whose needle pivots at the key point; 150 wide, the face above the pivot."""
    out = [path("M-74,12 A74,74 0 1 1 74,12 Z", d.lin("#ffd36e", "#f0953a")),
           path("M-58,0 A58,58 0 1 1 58,0 Z", "#fffdf0", 5)]
    for k in range(9):
        a = math.radians(180 + k * 22.5)
        out.append(f'<line x1="{48 * math.cos(a):.1f}" y1="{48 * math.sin(a):.1f}" x2="{56 * math.cos(a):.1f}" y2="{56 * math.sin(a):.1f}" stroke="{INK}" stroke-width="4"/>')
    out.append(path("M20,-44 A48,48 0 0 1 46,-14", "none", 8, 'stroke="#ff6f6f"'))
    if needle is not None:
        out.append(at(0, 0, pointer_needle(d), needle))
        out.append(circle(0, 0, 11, d.lin(*METAL), 4))
    return "".join(out)


def pointer_needle(d):
    """The needle: its pivot is the key point, it points straight up."""
    return path("M-7,0 L0,-54 L7,0 Z", "#e8434a", 4)


def pointer_cap(d, xs):
    """A metal strip whose bolts cover the needles' pivots at the given x offsets."""
    w = max(xs) - min(xs) + 70
    out = [rrect(min(xs) - 35, -12, w, 24, 12, d.lin(*METAL), 5)]
    for x in xs:
        out.append(circle(x, 0, 14, d.lin("#ffffff", "#9fb2c8"), 5))
    return "".join(out)


# ---------------------------------------------------------------- walls

def wall(d, w, h, floor_y, colours=("#8ee6dc", "#46b3b8")):
    out = [f'<rect x="0" y="0" width="{w}" height="{floor_y}" fill="{d.lin(*colours)}"/>']
    for y in range(60, int(floor_y), 120):
        out.append(f'<line x1="0" y1="{y}" x2="{w}" y2="{y}" stroke="#ffffff" stroke-opacity="0.18" stroke-width="4"/>')
    for i, y in enumerate(range(0, int(floor_y), 120)):
        for x in range(-60 + (i % 2) * 60, int(w), 120):
            out.append(f'<line x1="{x}" y1="{y}" x2="{x}" y2="{y + 60}" stroke="#ffffff" stroke-opacity="0.12" stroke-width="4"/>')
    out.append(f'<rect x="0" y="{floor_y}" width="{w}" height="{h - floor_y}" fill="{d.lin("#ffb86b", "#e07a3a")}"/>')
    for x in range(0, int(w) + 1, 90):
        out.append(f'<line x1="{x}" y1="{floor_y}" x2="{x - 40}" y2="{h}" stroke="#b85a24" stroke-opacity="0.35" stroke-width="4"/>')
    out.append(f'<rect x="0" y="{floor_y - 10}" width="{w}" height="20" fill="{d.lin("#ffe0a8", "#f0a85a")}" stroke="{INK}" stroke-width="5"/>')
    return "".join(out)


def window(d, w, h):
    """A round-topped lab window with sky and a sun. Key point: its centre."""
    out = [path(f"M{-w / 2},{h / 2} L{-w / 2},{-h / 2 + w / 2} A{w / 2},{w / 2} 0 0 1 {w / 2},{-h / 2 + w / 2} L{w / 2},{h / 2} Z",
                d.lin("#bff0ff", "#7fd0ff"), LINE + 4)]
    out.append(circle(w * 0.18, -h * 0.2, w * 0.14, d.rad("#fff6a8", "#ffc21a")))
    out.append(path(f"M{-w / 2 + 10},{h * 0.2} Q{-w * 0.2},{h * 0.05} 0,{h * 0.2} Q{w * 0.25},{h * 0.08} {w / 2 - 10},{h * 0.2} L{w / 2 - 10},{h / 2 - 6} L{-w / 2 + 10},{h / 2 - 6} Z",
                d.lin("#b6f27a", "#4cc73a"), 0))
    out.append(f'<line x1="0" y1="{-h / 2}" x2="0" y2="{h / 2}" stroke="{INK}" stroke-width="8"/>')
    out.append(f'<line x1="{-w / 2}" y1="{h * 0.05}" x2="{w / 2}" y2="{h * 0.05}" stroke="{INK}" stroke-width="8"/>')
    return "".join(out)


def shelf(d, w, items):
    """A wall shelf at the key point (its top surface) with flasks on it."""
    out = [rrect(-w / 2, 0, w, 18, 8, d.lin(*WOOD), 5)]
    for x, colour, kind, s in items:
        out.append(at(x, 0, flask(d, colour, kind, s)))
    return "".join(out)


# ---------------------------------------------------------------- buttons and plates

def round_button(d, colours, r=56):
    return (circle(0, 6, r, "#000000", 0, 'opacity="0.18"') + circle(0, 0, r, d.rad(colours[0], colours[1], cx=0.4, cy=0.35, r=0.7)) +
            shine(-r * 0.6, -r * 0.2, r * 0.35, r * 0.4, 0.6))


def arrow_left(size=30, fill="#ffffff"):
    s = size
    return path(f"M{s},{-s * 0.5} L{-s * 0.1},{-s * 0.5} L{-s * 0.1},{-s} L{-s * 1.1},0 L{-s * 0.1},{s} L{-s * 0.1},{s * 0.5} L{s},{s * 0.5} Z", fill, 5)


def tick_path(s=1):
    return f"M{-30 * s},{0} L{-8 * s},{24 * s} L{34 * s},{-26 * s}"


def tick(d, s=1.0):
    return (path(tick_path(s), "none", 26 * s) + path(tick_path(s), "none", 13 * s, 'stroke="#6fe05a"'))
