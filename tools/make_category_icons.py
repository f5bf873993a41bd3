#!/usr/bin/env python3
"""Writes the category icons of the shipped brush library.

A category's icon is the 30 x 30 JPEG picture "<category>.jpg" beside the
category's folder in the library folder; a category without one is not
listed by the brush selectors. The pictures are ours, computed here: a
light tile with a stroke across it in the category's own colour, thick
and soft for the wet media, thin and hard for the dry ones. Needs cjpeg
(libjpeg-turbo-progs) only when they are written again:

    python3 tools/make_category_icons.py
"""
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY = os.path.join(ROOT, "resources", "Brushes", "Brushwerk Brushes")
SIZE = 30

# Category: (stroke colour, stroke half-width in pixels, edge softness).
CATEGORIES = {
    "Acrylics": ((200, 40, 40), 4.0, 1.0),
    "Airbrushes": ((60, 120, 200), 6.0, 5.0),
    "Blenders": ((150, 110, 80), 5.0, 3.0),
    "Cloners": ((90, 160, 90), 4.0, 2.0),
    "Erasers": ((235, 235, 235), 5.0, 1.0),
    "Image Brushes": ((120, 170, 60), 3.0, 1.0),
    "Impasto": ((210, 150, 40), 5.5, 0.8),
    "Liquid Ink": ((20, 20, 30), 3.5, 0.6),
    "Markers": ((230, 90, 160), 3.0, 0.8),
    "Oils": ((180, 90, 30), 5.0, 1.5),
    "Palette Knives": ((110, 110, 150), 6.0, 0.5),
    "Pencils and Chalk": ((70, 70, 70), 1.6, 0.8),
    "Pens": ((30, 40, 120), 1.4, 0.5),
    "Spatter": ((170, 60, 170), 2.5, 2.0),
    "Spray": ((40, 150, 160), 6.5, 6.0),
    "Watercolour": ((60, 140, 210), 5.5, 3.5),
}


def icon(colour, half_width, softness):
    """Rows of (r, g, b): a gently curved stroke from the lower left to the
    upper right over a paper tile with a grey border."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if x in (0, SIZE - 1) or y in (0, SIZE - 1):
                row.append((150, 150, 150))
                continue
            u = (x + 0.5) / SIZE
            # The stroke's centre line: y = f(x), a shallow arc.
            centre = SIZE * (0.8 - 0.6 * u + 0.12 * math.sin(math.pi * u))
            ends = 5.0 <= x + 0.5 <= SIZE - 5.0
            distance = abs(y + 0.5 - centre) if ends else SIZE
            cover = min(1.0, max(0.0, (half_width + softness - distance) / (2.0 * softness)))
            paper = (246, 243, 235)
            row.append(tuple(int(round(p + (c - p) * cover)) for p, c in zip(paper, colour)))
        rows.append(row)
    return rows


def write_jpeg(rows, path):
    with tempfile.TemporaryDirectory() as scratch:
        ppm = os.path.join(scratch, "icon.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (SIZE, SIZE))
            out.write(bytes(v for row in rows for pixel in row for v in pixel))
        with open(path, "wb") as out:
            subprocess.run(["cjpeg", "-quality", "95", "-optimize", ppm], stdout=out, check=True)


def main():
    folders = sorted(n for n in os.listdir(LIBRARY) if os.path.isdir(os.path.join(LIBRARY, n)))
    missing = [n for n in folders if n not in CATEGORIES]
    if missing:
        print("make_category_icons.py: no icon recipe for %s" % ", ".join(missing),
              file=sys.stderr)
        return 1
    for name in folders:
        write_jpeg(icon(*CATEGORIES[name]), os.path.join(LIBRARY, name + ".jpg"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
