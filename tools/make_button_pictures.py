#!/usr/bin/env python3
"""Writes the pictures of the document windows' small buttons and of the
frisket drawing-mode chooser, resources/Pictures/<id>.png: 12 x 12 glyphs
(the chooser's 40 x 40), 8-bit RGBA, drawn here from simple shapes on a
transparent ground (the button draws its own face).

  7, 8, 9     the chooser's cells: draw anywhere, outside, inside

  20, 21, 22  the frisket drawing mode: anywhere (a dashed frame), outside
              (the ground filled round the frame), inside (the frame filled)
  26          the magnifier of the zoom group
  27          tracing paper (a sheet with a traced stroke)
  28          the grid
  29, 173     colour management on (three colour discs) and off (grey)
  31, 32      impasto hidden (a flat grey blob) and shown (a lit blob)
  199         the navigator (a red frame inside the picture)

`--check` compares the files' pixels with the computed ones (the compressed
bytes may differ between zlib versions) and exits 1 when they differ.
"""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_poof_png import chunk, idat_pixels  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "Pictures")
SIDE = 12

INK = (40, 40, 40, 255)
GREY = (150, 150, 150, 255)
LIGHT = (205, 205, 205, 255)
RED = (220, 40, 40, 255)
GREEN = (40, 170, 60, 255)
BLUE = (50, 90, 220, 255)
PAPER = (250, 250, 245, 255)


def blank(side=SIDE):
    return [[(0, 0, 0, 0)] * side for _ in range(side)]


def put(img, x, y, c):
    if 0 <= x < len(img[0]) and 0 <= y < len(img):
        img[y][x] = c


def rect(img, x0, y0, x1, y1, c, fill=False, dashed=False):
    """Corners included."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if fill or (edge and (not dashed or (x + y) % 2 == 0)):
                put(img, x, y, c)


def disc(img, cx, cy, r, c):
    for y in range(SIDE):
        for x in range(SIDE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(img, x, y, c)


def ring(img, cx, cy, r, c):
    for y in range(SIDE):
        for x in range(SIDE):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r - 0.75 <= d <= r + 0.25:
                put(img, x, y, c)


def frisket(mode, side=SIDE):
    """A dashed selection frame, the painted part shaded."""
    img = blank(side)
    a, b = side // 6, side - 1 - side // 6
    if mode == 1:
        rect(img, 0, 0, side - 1, side - 1, LIGHT, fill=True)
        rect(img, a + 1, a + 1, b - 1, b - 1, (0, 0, 0, 0), fill=True)
    if mode == 2:
        rect(img, a + 1, a + 1, b - 1, b - 1, LIGHT, fill=True)
    rect(img, a, a, b, b, INK, dashed=True)
    return img


def magnifier():
    img = blank()
    ring(img, 5, 5, 3.6, INK)
    for i in range(3):
        put(img, 8 + i, 8 + i, INK)
        put(img, 9 + i, 8 + i, INK)
    return img


def tracing_paper():
    img = blank()
    rect(img, 1, 0, 9, 11, PAPER, fill=True)
    rect(img, 1, 0, 9, 11, GREY)
    for x in range(3, 9):
        put(img, x, 6 + int(round(2 * math.sin((x - 3) * 1.1))), BLUE)
    return img


def grid():
    img = blank()
    for k in (0, 4, 8, 11):
        for t in range(SIDE):
            put(img, k, t, INK)
            put(img, t, k, INK)
    return img


def colour_management(on):
    img = blank()
    colours = (RED, GREEN, BLUE) if on else (GREY, LIGHT, GREY)
    disc(img, 4.2, 4.5, 3.2, colours[0])
    disc(img, 7.8, 4.5, 3.2, colours[1])
    disc(img, 6.0, 7.8, 3.2, colours[2])
    return img


def impasto(shown):
    img = blank()
    body = (190, 120, 50, 255) if shown else GREY
    disc(img, 6, 7, 4.5, body)
    if shown:
        disc(img, 4.5, 5.5, 1.6, (250, 225, 180, 255))
    for x in range(SIDE):
        put(img, x, 11, INK)
    return img


def navigator():
    img = blank()
    rect(img, 0, 1, 11, 10, GREY)
    rect(img, 1, 2, 10, 9, LIGHT, fill=True)
    rect(img, 4, 4, 8, 7, RED)
    return img


PICTURES = {
    7: lambda: frisket(0, 40),
    8: lambda: frisket(1, 40),
    9: lambda: frisket(2, 40),
    20: lambda: frisket(0),
    21: lambda: frisket(1),
    22: lambda: frisket(2),
    26: magnifier,
    27: tracing_paper,
    28: grid,
    29: lambda: colour_management(True),
    173: lambda: colour_management(False),
    31: lambda: impasto(False),
    32: lambda: impasto(True),
    199: navigator,
}


def side_of(img):
    return len(img)


def raw_rows(img):
    out = bytearray()
    for row in img:
        out.append(0)
        for px in row:
            out += bytes(px)
    return bytes(out)


def png(img):
    header = struct.pack(">IIBBBBB", side_of(img), side_of(img), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw_rows(img), 9)) + chunk(b"IEND", b""))


def main():
    check = "--check" in sys.argv[1:]
    os.makedirs(OUT, exist_ok=True)
    failed = False
    for pid, make in sorted(PICTURES.items()):
        img = make()
        path = os.path.join(OUT, "%d.png" % pid)
        if check:
            try:
                with open(path, "rb") as f:
                    same = idat_pixels(f.read()) == raw_rows(img)
            except (OSError, zlib.error, struct.error):
                same = False
            if not same:
                print("differs: %s" % path)
                failed = True
            continue
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(png(img))
        os.replace(tmp, path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
