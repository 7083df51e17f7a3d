"""Drawing kit of the Lumetta laboratory: one cartoon style for every picture.

Everything is drawn in tablet units (the 1280x800 screen); a phone picture is the same drawing
scaled by 0.6. Shapes are soft and rounded, outlined in one dark plum, filled with warm
gradients. Each function returns an SVG fragment whose origin is the piece's key point
(the point the layout tables place), so backgrounds and overlays line up by construction.
"""

import itertools
import math

INK = "#3b2447"
LINE = 6
_ids = itertools.count(1)


class Doc:
    """One SVG picture: a canvas of width x height (output pixels) and a drawing scale."""

    def __init__(self, width, height, scale=1.0):
        self.w, self.h, self.s = width, height, scale
        self.defs = []
        self.body = []

    def uid(self, prefix):
        return f"{prefix}{next(_ids)}"

    def lin(self, c1, c2, x1=0, y1=0, x2=0, y2=1):
        gid = self.uid("g")
        self.defs.append(
            f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{c1}"/><stop offset="1" stop-color="{c2}"/></linearGradient>')
        return f"url(#{gid})"

    def rad(self, c1, c2, o1=1.0, o2=1.0, cx=0.5, cy=0.5, r=0.5):
        gid = self.uid("r")
        self.defs.append(
            f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">'
            f'<stop offset="0" stop-color="{c1}" stop-opacity="{o1}"/>'
            f'<stop offset="1" stop-color="{c2}" stop-opacity="{o2}"/></radialGradient>')
        return f"url(#{gid})"

    def blur(self, amount):
        fid = self.uid("f")
        self.defs.append(f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                         f'<feGaussianBlur stdDeviation="{amount}"/></filter>')
        return f"url(#{fid})"

    def add(self, fragment):
        self.body.append(fragment)

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">\n<defs>{"".join(self.defs)}</defs>\n'
                f'<g transform="scale({self.s})">\n' + "\n".join(self.body) + "\n</g></svg>\n")


def at(x, y, frag, rot=0, sx=1, sy=1):
    t = f"translate({x:.2f},{y:.2f})"
    if rot:
        t += f" rotate({rot})"
    if sx != 1 or sy != 1:
        t += f" scale({sx},{sy})"
    return f'<g transform="{t}">{frag}</g>'


def st(fill, line=LINE, extra=""):
    colour = "" if 'stroke="' in extra else f'stroke="{INK}" '
    if not line:
        colour, extra = "", extra
    return f'fill="{fill}" {colour}stroke-width="{line}" stroke-linejoin="round" stroke-linecap="round" {extra}'


def rrect(x, y, w, h, r, fill, line=LINE, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" {st(fill, line, extra)}/>'


def circle(x, y, r, fill, line=LINE, extra=""):
    return f'<circle cx="{x}" cy="{y}" r="{r}" {st(fill, line, extra)}/>'


def ellipse(x, y, rx, ry, fill, line=LINE, extra=""):
    return f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{ry}" {st(fill, line, extra)}/>'


def path(d, fill, line=LINE, extra=""):
    return f'<path d="{d}" {st(fill, line, extra)}/>'


def shine(x, y, w, h, op=0.45):
    """A soft white highlight stroke on glass or plastic."""
    return (f'<path d="M{x},{y + h} Q{x},{y} {x + w},{y}" fill="none" stroke="#ffffff" '
            f'stroke-width="{max(3, w / 4):.1f}" stroke-linecap="round" opacity="{op}"/>')


def text(x, y, s, size, fill="#ffffff", anchor="middle", weight="bold", line=0, rot=0):
    outline = (f'stroke="{INK}" stroke-width="{line}" paint-order="stroke" stroke-linejoin="round"'
               if line else "")
    tr = f'transform="rotate({rot} {x} {y})"' if rot else ""
    return (f'<text x="{x}" y="{y}" font-family="Comfortaa" font-weight="{weight}" font-size="{size}" '
            f'text-anchor="{anchor}" fill="{fill}" {outline} {tr}>{s}</text>')


def face(x, y, r, mood="smile", eye_dx=None):
    """Two shiny eyes and a mouth: the face every figure of the series wears."""
    dx = eye_dx if eye_dx is not None else r * 0.38
    er = r * 0.2
    out = []
    for sx in (-1, 1):
        ex = x + sx * dx
        out.append(ellipse(ex, y - r * 0.1, er, er * 1.2, "#ffffff", LINE * 0.7))
        out.append(f'<circle cx="{ex + er * 0.25}" cy="{y - r * 0.05}" r="{er * 0.55}" fill="{INK}"/>')
        out.append(f'<circle cx="{ex + er * 0.45}" cy="{y - r * 0.2}" r="{er * 0.2}" fill="#ffffff"/>')
    mw = r * 0.35
    if mood == "smile":
        out.append(path(f"M{x - mw},{y + r * 0.3} Q{x},{y + r * 0.7} {x + mw},{y + r * 0.3} Z", "#c0392b", LINE * 0.7))
    elif mood == "o":
        out.append(ellipse(x, y + r * 0.42, mw * 0.45, mw * 0.55, "#c0392b", LINE * 0.7))
    else:
        out.append(path(f"M{x - mw},{y + r * 0.35} Q{x},{y + r * 0.6} {x + mw},{y + r * 0.35}", "none", LINE * 0.7))
    out.append(f'<ellipse cx="{x - dx * 1.5}" cy="{y + r * 0.28}" rx="{r * 0.12}" ry="{r * 0.07}" fill="#ff7f9f" opacity="0.7"/>')
    out.append(f'<ellipse cx="{x + dx * 1.5}" cy="{y + r * 0.28}" rx="{r * 0.12}" ry="{r * 0.07}" fill="#ff7f9f" opacity="0.7"/>')
    return "".join(out)


def star_points(cx, cy, r1, r2, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180 / n)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return "M" + " L".join(pts) + " Z"


def heart_path(cx, cy, s):
    return (f"M{cx},{cy + s * 0.9} C{cx - s * 1.4},{cy} {cx - s * 0.9},{cy - s * 1.0} {cx},{cy - s * 0.35} "
            f"C{cx + s * 0.9},{cy - s * 1.0} {cx + s * 1.4},{cy} {cx},{cy + s * 0.9} Z")


def gear_path(cx, cy, r, teeth=8):
    pts = []
    for i in range(teeth * 4):
        a = math.radians(i * 360 / (teeth * 4))
        rr = r if (i % 4) in (0, 1) else r * 0.78
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return "M" + " L".join(pts) + " Z"
