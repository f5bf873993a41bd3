#!/usr/bin/env python3
"""Writes the application's default gradient library, resources/Gradients: a
data-fork resource file of 'QZRA' gradients (big-endian), named after the
gradients. The first is the two-colour gradient, from the background colour
to the current colour (its two stored colours are only a default: drawing
reads the live ones); the others are colour lists. The icons ('QZRI') are
not stored: the application makes them when it opens the library, from its
own rendering of each gradient.

Run it after changing it and commit what it writes; --check compares the
file with what it would write (the content test)."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_resources import generated_file_main, resource_file  # noqa: E402

TWO_COLOUR, COLOUR_LIST = 1, 2
LINEAR, CIRCULAR, RADIAL, SPIRAL = 0, 1, 2, 3
HALF_PI = 102944  # pi / 2 in 16.16
ONE = 0x10000


def ramp(kind, gradient_type, colours, count=None, angle=HALF_PI, spirality=ONE):
    count = len(colours) if count is None else count
    out = struct.pack(">4h2i", kind, gradient_type, count, 0, angle, spirality) + b"\0" * 16
    return out + b"".join(struct.pack(">I", c) for c in colours)


def spread(stops, n):
    """n colours evenly along the stops (each 0xRRGGBB), linear in RGB."""
    out = []
    for i in range(n):
        t = i * (len(stops) - 1) / (n - 1)
        k = min(int(t), len(stops) - 2)
        f = t - k
        a, b = stops[k], stops[k + 1]
        c = 0
        for shift in (16, 8, 0):
            ca, cb = (a >> shift) & 0xFF, (b >> shift) & 0xFF
            c |= int(ca + (cb - ca) * f + 0.5) << shift
        out.append(c)
    return out


GRADIENTS = [
    ("Two-Point", ramp(TWO_COLOUR, CIRCULAR, [0xFFFFFF, 0x000000], count=-1)),
    ("Grayscale", ramp(COLOUR_LIST, LINEAR, [0x000000, 0xFFFFFF])),
    ("Spectrum", ramp(COLOUR_LIST, LINEAR,
                      [0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF])),
    ("Sunset", ramp(COLOUR_LIST, LINEAR, spread([0x1A0A40, 0xB02060, 0xFF8030, 0xFFE090], 64))),
    ("Sea", ramp(COLOUR_LIST, RADIAL, spread([0x002040, 0x0070A0, 0x40C0D0, 0xE0F8FF], 48))),
    ("Fire", ramp(COLOUR_LIST, CIRCULAR, spread([0xFFFFC0, 0xFFC000, 0xE04000, 0x400000], 48))),
    ("Sepia", ramp(COLOUR_LIST, LINEAR, spread([0x2B1B0E, 0x8C6239, 0xF2E3C6], 32))),
    ("Rainbow Spiral", ramp(COLOUR_LIST, SPIRAL,
                            spread([0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF,
                                    0xFF00FF, 0xFF0000], 96), spirality=2 * ONE)),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    generated_file_main("make_gradient_library.py", os.path.join(root, "resources", "Gradients"),
                        lambda: resource_file([(b"QZRA", 128 + i, data, name)
                                               for i, (name, data) in enumerate(GRADIENTS)]))


if __name__ == "__main__":
    main()
