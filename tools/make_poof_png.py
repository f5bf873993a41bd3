#!/usr/bin/env python3
"""Writes resources/poof.png, the cloud the legacy palettes show where an item
dragged off them is dropped: a vertical strip of five 96 x 96 frames (the top
one first), 8-bit RGBA, a ring of soft grey puffs that grows and fades.

The picture is computed; `--check` compares the file's pixels with the
computed ones (the compressed bytes may differ between zlib versions) and
exits 1 when they differ.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "poof.png")
SIDE = 96
FRAMES = 5
PUFFS = 7


def puff_alpha(x, y, frame):
    grow = 0.35 + 0.14 * frame
    fade = 1.0 - 0.19 * frame
    centre = SIDE / 2.0
    ring = SIDE * 0.22 * grow
    radius = SIDE * 0.16 * (0.8 + 0.4 * grow)
    best = 0.0
    for i in range(PUFFS):
        angle = 2.0 * math.pi * i / PUFFS + 0.3 * frame
        px = centre + ring * math.cos(angle)
        py = centre + ring * math.sin(angle)
        d = math.hypot(x - px, y - py) / radius
        best = max(best, max(0.0, 1.0 - d * d))
    core = math.hypot(x - centre, y - centre) / (ring + radius * 0.5)
    best = max(best, max(0.0, 1.0 - core * core) * 0.8)
    return min(1.0, best * 1.4) * fade


def rows():
    out = bytearray()
    for frame in range(FRAMES):
        for y in range(SIDE):
            out.append(0)  # filter: none
            for x in range(SIDE):
                a = puff_alpha(x + 0.5, y + 0.5, frame)
                shade = int(round(236 - 40 * (y / SIDE)))
                out += bytes((shade, shade, shade + 8 if shade < 248 else 255,
                              int(round(a * 255))))
    return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    header = struct.pack(">IIBBBBB", SIDE, SIDE * FRAMES, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows(), 9)) + chunk(b"IEND", b""))


def idat_pixels(data):
    at, idat = 8, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        if data[at + 4:at + 8] == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return zlib.decompress(idat)


def main():
    data = png()
    if "--check" in sys.argv[1:]:
        try:
            with open(OUT, "rb") as f:
                same = idat_pixels(f.read()) == rows()
        except (OSError, zlib.error, struct.error):
            same = False
        if not same:
            print("make_poof_png: %s: differs from the computed picture" % OUT, file=sys.stderr)
            return 1
        return 0
    with open(OUT, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
