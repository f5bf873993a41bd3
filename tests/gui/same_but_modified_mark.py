#!/usr/bin/env python3
"""Exit 0 when two screen captures (PNG as xprobe writes them: 8-bit RGB,
rows of filter 0) are the same pixels, but for the unsaved-changes dot a
window's close box shows in one of them: a pixel may be the close box's
colour in one picture and the dot's in the other.

    same_but_modified_mark.py A.png B.png [WxH+X+Y...]

Pixels inside the rectangles given after the pictures are not compared.
"""
import struct
import sys
import zlib

CLOSE_BOX = (0xE0, 0x58, 0x4C)
MODIFIED_DOT = (0x5A, 0x1A, 0x14)


def rows(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"same_but_modified_mark: {path}: not a PNG file")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                sys.exit(f"same_but_modified_mark: {path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    out = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            sys.exit(f"same_but_modified_mark: {path}: a filtered row")
        out.append(line[1:])
    return width, height, out


def region(text):
    size, x, y = text.split("+")
    w, h = size.split("x")
    return int(x), int(y), int(x) + int(w), int(y) + int(h)


def main():
    wa, ha, a = rows(sys.argv[1])
    wb, hb, b = rows(sys.argv[2])
    left_out = [region(r) for r in sys.argv[3:]]
    if (wa, ha) != (wb, hb):
        return 1
    marks = {(CLOSE_BOX, MODIFIED_DOT), (MODIFIED_DOT, CLOSE_BOX)}
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        for x in range(wa):
            if any(l <= x < r and t <= y < bo for l, t, r, bo in left_out):
                continue
            pa, pb = tuple(ra[3 * x:3 * x + 3]), tuple(rb[3 * x:3 * x + 3])
            if pa != pb and (pa, pb) not in marks:
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
