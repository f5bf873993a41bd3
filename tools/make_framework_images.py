#!/usr/bin/env python3
"""Writes the framework images the interface code names by fixed name, under
resources/Support/Images/ (the framework images folder): the preset control's add and delete buttons, the
image list's scroll arrows, the layers panel's visibility badges and lock,
the toolbox buttons' four state backgrounds and the flyout mark, and the
brush variant list's mark of the current variant.

Every picture is computed (8-bit RGBA, 4 x 4 samples a pixel over simple
shapes). `--check` compares each file's pixels with the computed ones (the
compressed bytes may differ between zlib versions) and exits 1 when one
differs or is missing.
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_poof_png import chunk, idat_pixels  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "Support", "Images")
SAMPLES = 4

INK = (58, 58, 62)
PAPER = (250, 250, 250)


# --- Shapes: each is a function (x, y) -> inside, in pixel units ----------

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def rounded_box(left, top, right, bottom, r):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + r), right - r)
        cy = min(max(y, top + r), bottom - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def segment(x0, y0, x1, y1, half_width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width
    return inside


def polygon(points):
    def inside(x, y):
        crossings = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                crossings = not crossings
            j = i
        return crossings
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


# --- Pictures ---------------------------------------------------------------

class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def paint(self, shape, colour, opacity=1.0, shade=None):
        """Paints `shape` over the picture; `shade`(x, y) -> colour varies it."""
        step = 1.0 / SAMPLES
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits == 0:
                    continue
                a = opacity * hits / (SAMPLES * SAMPLES)
                c = shade(x + 0.5, y + 0.5) if shade else colour
                self.pixels[y][x] = over(self.pixels[y][x], c, a)

    def rows(self):
        out = bytearray()
        for row in self.pixels:
            out.append(0)  # filter: none
            for r, g, b, a in row:
                out += bytes((r, g, b, a))
        return bytes(out)

    def png(self):
        header = (self.width.to_bytes(4, "big") + self.height.to_bytes(4, "big") +
                  bytes((8, 6, 0, 0, 0)))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(self.rows(), 9)) + chunk(b"IEND", b""))


def over(under, colour, a):
    """Unpremultiplied `colour` at coverage `a` over the pixel `under`."""
    ur, ug, ub, ua = under
    ua /= 255.0
    out_a = a + ua * (1.0 - a)
    if out_a <= 0.0:
        return (0, 0, 0, 0)
    mix = [(c * a + u * ua * (1.0 - a)) / out_a for c, u in zip(colour, (ur, ug, ub))]
    return tuple(int(round(v)) for v in mix) + (int(round(out_a * 255)),)


def vertical_shade(top_colour, bottom_colour, top, bottom):
    def shade(x, y):
        t = min(1.0, max(0.0, (y - top) / max(1.0, bottom - top)))
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top_colour, bottom_colour))
    return shade


def preset_add():
    p = Picture(32, 32)
    p.paint(disc(16, 16, 14.5), PAPER)
    p.paint(ring(16, 16, 14.5, 13.2), INK, 0.55)
    p.paint(union(box(9, 14.5, 23, 17.5), box(14.5, 9, 17.5, 23)), INK)
    return p


def preset_minus():
    p = Picture(32, 32)
    p.paint(disc(16, 16, 14.5), PAPER)
    p.paint(ring(16, 16, 14.5, 13.2), INK, 0.55)
    p.paint(box(9, 14.5, 23, 17.5), INK)
    return p


def arrow(up):
    p = Picture(16, 16)
    points = [(3, 11), (13, 11), (8, 5)] if up else [(3, 5), (13, 5), (8, 11)]
    p.paint(polygon(points), INK)
    return p


def eye(open_eye):
    p = Picture(16, 16)
    outline = minus(ellipse(8, 8, 7, 4.2), ellipse(8, 8, 5.8, 3.1))
    if open_eye:
        p.paint(ellipse(8, 8, 6.4, 3.7), PAPER)
        p.paint(outline, INK)
        p.paint(disc(8, 8, 2.4), INK)
    else:
        p.paint(outline, INK, 0.35)
        p.paint(segment(3, 13, 13, 3, 0.9), INK, 0.8)
    return p


def lock():
    p = Picture(16, 16)
    shackle = minus(rounded_box(4.5, 1.5, 11.5, 10, 3.5), rounded_box(6, 3, 10, 10, 2))
    p.paint(shackle, INK)
    p.paint(rounded_box(3, 7, 13, 15, 1.5), (196, 150, 60))
    p.paint(minus(rounded_box(3, 7, 13, 15, 1.5), rounded_box(4, 8, 12, 14, 1)), INK, 0.6)
    p.paint(disc(8, 10.5, 1.2), INK)
    return p


# The toolbox button backgrounds by state: normal, hover, active (the chosen
# tool), mouse down.
TOOLBOX_STATES = {
    "normal": ((246, 246, 246), (226, 226, 228), 0.35),
    "hover": ((252, 252, 252), (236, 238, 242), 0.55),
    "active": ((206, 216, 232), (184, 198, 222), 0.8),
    "mousedown": ((176, 186, 204), (196, 204, 220), 0.9),
}


def toolbox_background(state):
    top, bottom, edge = TOOLBOX_STATES[state]
    p = Picture(32, 32)
    p.paint(rounded_box(1, 1, 31, 31, 4), None, shade=vertical_shade(top, bottom, 1, 31))
    p.paint(minus(rounded_box(1, 1, 31, 31, 4), rounded_box(2, 2, 30, 30, 3)), INK, edge * 0.5)
    return p


def selected_brush():
    # Behind the current variant's row of the brush variant list, which
    # draws it from 3 pixels left of the row: the rounded end shows at the
    # left, the rest runs under the row's width.
    p = Picture(240, 40)
    p.paint(rounded_box(0.5, 0.5, 239.5, 39.5, 6), None,
            shade=vertical_shade((218, 229, 246), (192, 209, 237), 0.5, 39.5))
    p.paint(minus(rounded_box(0.5, 0.5, 239.5, 39.5, 6), rounded_box(1.5, 1.5, 238.5, 38.5, 5)),
            (92, 124, 180), 0.8)
    return p


def flyout_overlay():
    p = Picture(32, 32)
    p.paint(polygon([(30, 24), (30, 30), (24, 30)]), INK, 0.85)
    return p


IMAGES = {
    "Presets/add.png": preset_add,
    "Presets/minus.png": preset_minus,
    "ImageList/ArrowUp.png": lambda: arrow(True),
    "ImageList/ArrowDown.png": lambda: arrow(False),
    "LayersPalette/Visible.png": lambda: eye(True),
    "LayersPalette/Hidden.png": lambda: eye(False),
    "LayersPalette/Lock.png": lock,
    "toolbox/toolbox-flyout-overlay.png": flyout_overlay,
    "selected-brush.png": selected_brush,
}
for _state in TOOLBOX_STATES:
    IMAGES["toolbox/tb-%s-othertool.png" % _state] = (lambda s=_state: toolbox_background(s))


def main():
    check = "--check" in sys.argv[1:]
    failed = 0
    for name, make in sorted(IMAGES.items()):
        picture = make()
        path = os.path.join(OUT, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = idat_pixels(f.read()) == picture.rows()
            except (OSError, zlib.error, struct.error):
                same = False
            if not same:
                print("make_framework_images: %s: differs from the computed picture" % path,
                      file=sys.stderr)
                failed = 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    return failed


if __name__ == "__main__":
    sys.exit(main())
