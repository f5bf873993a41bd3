#!/usr/bin/env python3
"""Writes the application copy of the workspace settings file,
resources/Brushwerk Libraries: a data-fork resource file that a fresh
workspace copies and then keeps its saved strokes, grid and effect presets
in. It ships the stroke library's strokes: 'STRK' resources named as the
strokes menu lists them, in that order; the first is the default stroke
(string table 1004, text 9), and the auto-painting styles' stroke shapes
are numbers into this list.

'STRK': a big-endian 16-bit count n, then n points of eight big-endian
32-bit 16.16 fields (x, y, time, pressure, tilt, bearing, wheel, rotation).
The points are centred on the stroke's bounds, as a recorded stroke is
stored; x and y are pixels, time is in ticks, pressure and wheel run 0..1.

Run it after changing it and commit what it writes; --check compares the
file with what it would write (the content test)."""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_resources import generated_file_main, resource_file  # noqa: E402

ONE = 0x10000
FIRST_ID = 128


def fixed(v):
    return int(round(v * ONE))


def taper(t, start=0.35, end=0.45):
    """Pressure along a hand-made stroke: rising quickly, fading at the end."""
    rise = min(1.0, t / 0.2)
    fall = min(1.0, (1.0 - t) / 0.3)
    return min(1.0, start + (1.0 - start) * rise) * min(1.0, end + (1.0 - end) * fall)


def stroke(path, count, pressure=taper):
    """count points of path(t) (t in 0..1, pixels), centred on their bounds."""
    pts = [path(i / (count - 1)) for i in range(count)]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    cx = (min(xs) + max(xs)) / 2
    cy = (min(ys) + max(ys)) / 2
    out = struct.pack(">H", count)
    for i, (x, y) in enumerate(pts):
        t = i / (count - 1)
        out += struct.pack(">8i", fixed(x - cx), fixed(y - cy), i, fixed(pressure(t)), 0, 0, ONE, 0)
    return out


def s_curve(t):
    return 60 * t, 6 * math.sin(2 * math.pi * t)


def short_dab(t):
    return 14 * t, 2 * t * t


def long_sweep(t):
    # A shallow arc, as a stroke from the wrist.
    a = math.radians(-35 + 70 * t)
    return 90 * math.sin(a), 90 * (1 - math.cos(a)) - 10


def curl(t):
    a = 3 * math.pi * t
    r = 6 + 14 * t
    return r * math.cos(a), r * math.sin(a)


def zigzag(t):
    phase = (5 * t) % 1.0
    tri = 4 * phase - 1 if phase < 0.5 else 3 - 4 * phase
    return 50 * t, 8 * tri


def dash(t):
    return 24 * t, 0.0


STROKES = [
    ("Default Stroke", stroke(s_curve, 40)),
    ("Short Dab", stroke(short_dab, 10, lambda t: 0.9 - 0.3 * t)),
    ("Long Sweep", stroke(long_sweep, 64)),
    ("Curl", stroke(curl, 72)),
    ("Zigzag", stroke(zigzag, 51)),
    ("Dash", stroke(dash, 16, lambda t: 1.0)),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    generated_file_main("make_stroke_library.py", os.path.join(root, "resources", "Brushwerk Libraries"),
                        lambda: resource_file([(b"STRK", FIRST_ID + i, data, name)
                                               for i, (name, data) in enumerate(STROKES)]))


if __name__ == "__main__":
    main()
