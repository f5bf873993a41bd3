#!/usr/bin/env python3
"""Writes the captured-dab pictures of the shipped image-brush variants.

A captured dab is the grey picture a variant of dab type "Captured" stamps:
white is full paint, black none. The pictures are ours, computed here, and
stored as the variant's ".jpg" companion beside its ".xml" file. Needs
cjpeg (libjpeg-turbo-progs) only when they are written again:

    python3 tools/make_captured_dabs.py
"""
import math
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "resources", "Brushes", "Brushwerk Brushes", "Image Brushes")


def smooth(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3.0 - 2.0 * t)


def leaf(size):
    """A pointed leaf along the x axis with a darker midrib and veins."""
    rows = []
    half = size / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            u = (x + 0.5 - half) / half  # -1 .. 1 along the leaf
            v = (y + 0.5 - half) / half
            width = 0.46 * math.sin(math.pi * (u + 1.0) / 2.0) ** 0.8 if -1.0 < u < 1.0 else 0.0
            inside = 1.0 - smooth(width - 0.06, width + 0.02, abs(v)) if width > 0 else 0.0
            rib = smooth(0.0, 0.035, abs(v))
            vein = 1.0
            if width > 0:
                # Veins leave the rib at 45 degrees towards the tip.
                phase = (u - abs(v)) * 5.0
                vein = 0.75 + 0.25 * smooth(0.0, 0.18, abs(phase - round(phase)))
            row.append(int(round(255.0 * inside * (0.55 + 0.45 * rib) * vein)))
        rows.append(row)
    return rows


def sponge(size, seed=7):
    """Open-cell sponge: a disc of overlapping pores with soft rims."""
    rnd = random.Random(seed)
    pores = [(rnd.uniform(0, size), rnd.uniform(0, size), rnd.uniform(1.0, 3.0))
             for _ in range(size * size // 45)]
    half = size / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            disc = 1.0 - smooth(0.72, 1.0, d)
            hole = 1.0
            for px, py, r in pores:
                dd = math.hypot(x + 0.5 - px, y + 0.5 - py)
                if dd < r + 1.0:
                    hole = min(hole, smooth(r - 1.0, r + 1.0, dd))
            row.append(int(round(255.0 * disc * (0.1 + 0.9 * hole))))
        rows.append(row)
    return rows


def write_jpeg(rows, path):
    height, width = len(rows), len(rows[0])
    with tempfile.TemporaryDirectory() as scratch:
        ppm = os.path.join(scratch, "dab.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (width, height))
            out.write(bytes(v for row in rows for g in row for v in (g, g, g)))
        with open(path, "wb") as out:
            subprocess.run(["cjpeg", "-quality", "95", "-optimize", ppm], stdout=out, check=True)


def main():
    write_jpeg(leaf(48), os.path.join(FOLDER, "Leaf Stamp.jpg"))
    write_jpeg(sponge(40), os.path.join(FOLDER, "Sponge.jpg"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
