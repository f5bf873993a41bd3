#!/usr/bin/env python3
"""Writes the application's separations file, resources/Brushwerk Separations:
a data-fork resource file holding the separation setup 'QZEP' "Standard" and
the separation table 'QZMX' "Standard" it names (app/printing/SeparationTables.h).

The values are an approximation computed from an ideal ink model, not the
characterisation of any press or paper:

  - the monitor has the sRGB primaries and white point and a gamma of 2.2;
  - the inks are ideal subtractive primaries: cyan absorbs all red light and
    nothing else, magenta green, yellow blue, black everything; paper is the
    monitor's white;
  - the dot gain is linear (an ink value v covers v / 255 of the paper) and the
    ink curves pass every ink through unchanged (limits 0 to 100 %);
  - the grid has 17 points an axis over the 8-bit (gamma-encoded) RGB values;
    each point holds the inks that print its linear-light colour with full
    grey replacement: K = 1 - max(R, G, B), then C = 1 - R / (1 - K) and so on.

Both resources lie in the machine's own byte order, as the program reads them:
16-bit integers little-endian (the byte order of every machine Brushwerk is
built for) and reals as 96-bit extended numbers, six 16-bit words (sign and
exponent, a copy of it, then the 64-bit mantissa most significant word first).

Run it after changing it and commit what it writes; --check compares the file
with what it would write (the content test)."""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_resources import generated_file_main, resource_file  # noqa: E402

NAME = "Standard"
GRID = 17
GAMMA = 2.2
MONITOR = [  # (Y, x, y) of red, green, blue and white
    (0.2126, 0.64, 0.33),
    (0.7152, 0.30, 0.60),
    (0.0722, 0.15, 0.06),
    (1.0, 0.3127, 0.3290),
]


def i16(value):
    return struct.pack("<h", value)


def extended(value):
    """A double as the 96-bit extended number, words in machine order."""
    if value == 0:
        return b"\0" * 12
    sign = 0x8000 if value < 0 else 0
    fraction, exponent = math.frexp(abs(value))
    mantissa = int(fraction * (1 << 64))
    head = sign | (exponent - 1 + 16383)
    words = [head, head] + [(mantissa >> shift) & 0xFFFF for shift in (48, 32, 16, 0)]
    return struct.pack("<6H", *words)


def yxy(Y, x, y):
    return extended(Y) + extended(x) + extended(y)


def rgb_to_xyz_matrix():
    columns = []
    for Y, x, y in MONITOR[:3]:
        columns.append((x / y, 1.0, (1 - x - y) / y))
    Yw, xw, yw = MONITOR[3]
    white = (xw * Yw / yw, Yw, (1 - xw - yw) * Yw / yw)
    m = [[columns[p][i] for p in range(3)] for i in range(3)]
    scale = solve(m, white)
    return [[m[i][p] * scale[p] for p in range(3)] for i in range(3)]


def solve(m, v):
    """m x = v by Cramer's rule."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for col in range(3):
        a = [row[:] for row in m]
        for i in range(3):
            a[i][col] = v[i]
        out.append(det(a) / d)
    return out


def primary(index, to_xyz):
    """Primary i: C when bit 0 is set, M bit 1, Y bit 2, K bit 3."""
    black = index & 8
    rgb = (0.0 if (index & 1) or black else 1.0,
           0.0 if (index & 2) or black else 1.0,
           0.0 if (index & 4) or black else 1.0)
    X, Y, Z = (sum(to_xyz[i][j] * rgb[j] for j in range(3)) for i in range(3))
    total = X + Y + Z
    if total == 0:
        return yxy(0.0, MONITOR[3][1], MONITOR[3][2])
    return yxy(Y, X / total, Y / total)


def curve():
    """Five points on the identity line from 0 to 1."""
    block = i16(5) + extended(0.0) + extended(0.0) + extended(0.25) + b"\0" * 4
    block += b"".join(extended(j / 4) for j in range(5))
    return block + b"\0" * (294 - len(block))


def setup():
    block = bytearray(2350 + 4 * 512)
    block[0:2] = i16(0x18)  # four inks, a curve per ink
    for k in range(4):
        block[104 + 4 * k:108 + 4 * k] = i16(0) + i16(100)
    name = NAME.encode("mac_roman") + b"\0"
    block[350:350 + len(name)] = name
    for k in range(4):
        block[1174 + 294 * k:1174 + 294 * (k + 1)] = curve()
    dots = b"".join(i16((v * 0x7FFF + 127) // 255) for v in range(256))
    for k in range(4):
        block[2350 + 512 * k:2350 + 512 * (k + 1)] = dots
    return bytes(block)


def inks(r, g, b):
    """Ink fractions (C, M, Y, K) printing the linear-light colour."""
    top = max(r, g, b)
    k = 1 - top
    if top <= 0:
        return (0.0, 0.0, 0.0, 1.0)
    return (1 - r / top, 1 - g / top, 1 - b / top, k)


def table():
    to_xyz = rgb_to_xyz_matrix()
    block = bytearray(1436)
    block[0:2] = i16(0x14)  # primaries scaled to the monitor, a gamma given
    block[2:4] = i16(GRID)
    for i in range(16):
        block[204 + 36 * i:240 + 36 * i] = primary(i, to_xyz)
    for p, (Y, x, y) in enumerate(MONITOR):
        block[780 + 36 * p:816 + 36 * p] = yxy(Y, x, y)
    block[932:944] = extended(GAMMA)
    linear = [(i / (GRID - 1)) ** GAMMA for i in range(GRID)]
    cells = []
    for r in range(GRID):
        for g in range(GRID):
            for b in range(GRID):
                values = inks(linear[r], linear[g], linear[b])
                cells.append(struct.pack("<4h", *(int(round(v * 4096)) for v in values)))
    return bytes(block) + b"".join(cells)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    generated_file_main("make_separations.py", os.path.join(root, "resources", "Brushwerk Separations"),
                        lambda: resource_file([(b"QZEP", 128, setup(), NAME),
                                               (b"QZMX", 128, table(), NAME)]))


if __name__ == "__main__":
    main()
