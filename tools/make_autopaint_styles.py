#!/usr/bin/env python3
"""Writes the auto-painting styles the application ships:
resources/Auto Painting Styles/*.xml (one style a file, numbered by the
sorted file names, hence the two-digit prefixes), their preset pictures
resources/Auto Painting Presets/*.png (named as the style files) and
resources/Smart Stroke Styles/*.xml (the painting passes of the smart-stroke
planner), in the layout the custom style writer uses
(app/autopaint/StyleFiles.h).

The values are our own: a small range from a quick sketch to a detailed
painting. Reals are written as "%5.3f" without trailing zeros, angles in
degrees, booleans as True and False.

Run it after changing it and commit what it writes; --check compares the
files with what it would write (the content test) and fails on any file
in the two folders that it does not make."""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_poof_png import chunk  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STYLES = os.path.join(ROOT, "resources", "Auto Painting Styles")
SMART = os.path.join(ROOT, "resources", "Smart Stroke Styles")
# One preview picture a style, named as its style file (the presets are
# matched to the styles by file name), drawn here: a small landscape painted
# over with strokes shaped as the style shapes them.
PRESETS = os.path.join(ROOT, "resources", "Auto Painting Presets")
PREVIEW_W, PREVIEW_H = 96, 72


def real(value):
    text = "%5.3f" % value
    text = text.strip()
    while text.endswith("0") and not text.endswith(".0"):
        text = text[:-1]
    return text


def boolean(value):
    return "True" if value else "False"


def attributes(tabs, pairs):
    lines = []
    for i, (key, value) in enumerate(pairs):
        end = '">' if i == len(pairs) - 1 else '"'
        lines.append("\t" * tabs + f'{key}="{value}{end}')
    return lines


# name, smart blur, edge effect, colour scheme, paper, brush category,
# variant, stroke mode (1 copy, 2 smart, 3 custom), smart-stroke style,
# detail, shape, randomness, random pressure, pressure, random length,
# length, random rotation, rotation (degrees), brush size, strokes.
STYLE_ROWS = [
    ("Quick Sketch", 0.0, 0, 0, 0, "", "", 3, 0, 0.4, 1, 0.6, True, 0.7, True, 0.9, True, 30.0, 0.5, 0.3),
    ("Loose Strokes", 0.25, 0, 0, 0, "", "", 3, 0, 0.4, 2, 0.8, True, 0.85, True, 0.75, True, 180.0, 0.75, 0.6),
    ("Smooth Blend", 0.5, 0, 1, 0, "", "", 2, 1, 0.5, 1, 0.5, False, 0.8, True, 0.75, True, 90.0, 0.75, 1.0),
    ("Fine Detail", 0.1, 0, 0, 0, "", "", 2, 2, 1.0, 1, 0.3, False, 0.9, False, 0.5, True, 45.0, 0.4, 1.0),
    ("Broad Washes", 0.75, 0, 2, 0, "", "", 2, 3, 0.25, 1, 0.9, True, 0.7, True, 1.0, True, 180.0, 1.0, 0.5),
    ("Source Copy", 0.0, 0, 0, 0, "", "", 1, 0, 1.0, 1, 0.8, True, 0.85, True, 0.75, True, 180.0, 0.75, 1.0),
]


def style_text(row):
    (name, blur, edge, scheme, paper, category, variant, mode, smart, detail, shape,
     randomness, rpress, pressure, rlength, length, rrot, rotation, size, strokes) = row
    lines = [
        '<?xml version="1.0"?>',
        "<!-- Auto-Painting Style -->",
        "<auto-painting-style-definition>",
        "\t<auto-painting-style-name",
        f'\t\tstyle-name="{name}">',
        "\t</auto-painting-style-name>",
        "\t<auto-painting-style-parameters",
    ]
    lines += attributes(3, [("smart-blur", real(blur)), ("edge-effect", edge),
                            ("color-scheme", scheme), ("paper", paper),
                            ("brush-category", category), ("brush-variant", variant),
                            ("custom-stroke-mode", mode)])
    lines.append("\t\t<smart-strokes-settings")
    lines += attributes(3, [("smart-stroke-style", smart), ("smart-stroke-detail", real(detail))])
    lines.append("\t\t</smart-strokes-settings>")
    lines.append("\t\t<random-strokes-settings")
    lines += attributes(3, [("shape", shape), ("randomness", real(randomness)),
                            ("random-pressure", boolean(rpress)), ("pressure", real(pressure)),
                            ("random-length", boolean(rlength)), ("length", real(length)),
                            ("random-rotation", boolean(rrot)), ("rotation", real(rotation)),
                            ("brush-size", real(size)), ("number-of-strokes", real(strokes))])
    lines.append("\t\t</random-strokes-settings>")
    lines.append("\t</auto-painting-style-parameters>")
    lines.append("</auto-painting-style-definition>")
    return "\n".join(lines) + "\n"


# name, passes of (smoothing, avg, min, max, rand, sampling, gradient,
# details, loops, brush size, colour).
SMART_ROWS = [
    ("Layered Detail", [
        (4, 2, 2, 8, 0.25, 0.25, 15, 1.0, 1, 0, "clone-on"),
        (4, 3, 2, 8, 0.25, 0.25, 15, 1.0, 1, 0, "clone-on"),
        (4, 4, 2, 8, 0.25, 0.25, 15, 0.75, 1, 0, "clone-on"),
        (4, 5, 2, 8, 0.25, 0.25, 15, 0.65, 2, 0, "clone-on"),
        (4, 5, 2, 8, 0.25, 0.25, 15, 0.6, 4, 0, "clone-on"),
    ]),
    ("Long Strokes", [
        (6, 6, 3, 12, 0.3, 0.2, 12, 1.0, 1, 0, "clone-on"),
        (6, 8, 4, 16, 0.3, 0.2, 12, 0.8, 2, 0, "clone-on"),
    ]),
    ("Outline And Fill", [
        (2, 4, 2, 6, 0.2, 0.3, 20, 1.0, 1, 0, "clone-on"),
        (2, 2, 1, 4, 0.1, 0.3, 30, 0.5, 3, 0, "clone-on"),
    ]),
]


def smart_text(row):
    name, passes = row
    lines = ['<?xml version="1.0"?>', "<smart-stroke-style-definition>",
             "\t<smart-stroke-style-name", f'\t\tstyle-name="{name}">',
             "\t</smart-stroke-style-name>"]
    for (smooth, avg, low, high, spread, sampling, gradient, details, loops, size, colour) in passes:
        lines.append("\t<smart-stroke-style-parameters")
        lines += attributes(2, [("clone-source-smoothing", real(smooth)),
                                ("avg-stroke-length", real(avg)),
                                ("min-stroke-length", real(low)),
                                ("max-stroke-length", real(high)),
                                ("rand-stroke-length", real(spread)),
                                ("stroke-sampling", real(sampling)),
                                ("gradient-threshold", real(gradient)),
                                ("details-threshold", real(details)),
                                ("loops", real(loops)), ("brush-size", real(size)),
                                ("brush-category", ""), ("brush-variant", ""),
                                ("color", colour)])
        lines.append("\t</smart-stroke-style-parameters>")
    lines.append("</smart-stroke-style-definition>")
    return "\n".join(lines) + "\n"


def scene(x, y):
    """The landscape the previews are painted from: sky, sun, two hills."""
    w, h = PREVIEW_W, PREVIEW_H
    if (x - 70) ** 2 + (y - 16) ** 2 < 81:
        return (250, 214, 96)
    far = h * 0.55 + 6 * math.sin(x / 11.0)
    near = h * 0.72 + 5 * math.sin(x / 7.0 + 1.0)
    if y > near:
        return (64 + y % 7, 118 - (y - int(near)), 48)
    if y > far:
        return (92, 140, 116)
    t = y / far
    return (int(120 + 90 * t), int(170 + 60 * t), 235)


SCHEME_TINTS = {0: (1.0, 1.0, 1.0), 1: (1.1, 0.95, 0.8), 2: (1.05, 0.85, 0.6)}


def preview_png(row):
    """The style's preview: the scene, its colours by the style's scheme,
    then (unless the style copies the source) strokes at random places,
    their count, length, width and direction from the style's fields."""
    (name, blur, edge, scheme, paper, category, variant, mode, smart, detail, shape,
     randomness, rnd_pressure, pressure, rnd_length, length, rnd_rotation, rotation, size,
     strokes) = row
    w, h = PREVIEW_W, PREVIEW_H
    tint = SCHEME_TINTS.get(scheme, (1.0, 1.0, 1.0))

    def colour(x, y):
        r, g, b = scene(min(max(x, 0), w - 1), min(max(y, 0), h - 1))
        return tuple(min(255, int(c * t)) for c, t in zip((r, g, b), tint))
    pixels = [[(255, 255, 255) if mode != 1 else colour(x, y) for x in range(w)]
              for y in range(h)]
    state = [sum(map(ord, name)) * 7919 + 1]

    def rand():
        state[0] = (state[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return state[0] / 0x7FFFFFFF
    if mode != 1:
        count = int(120 + 900 * strokes * (0.5 + detail))
        for _ in range(count):
            x0, y0 = rand() * w, rand() * h
            spread = randomness if rnd_length else 0.0
            reach = 2 + 10 * length * (1 - spread + 2 * spread * rand()) * (1.2 - 0.6 * detail)
            turn = rotation if mode == 3 else 90.0
            angle = math.radians(turn * (rand() if rnd_rotation else 0.5)) + (
                0.0 if mode == 3 else rand() * math.pi)
            radius = max(0.6, size * (2.6 - 1.6 * detail))
            shade = pressure * (0.75 + 0.25 * rand()) if rnd_pressure else pressure
            c = colour(int(x0), int(y0))
            c = tuple(int(255 - (255 - v) * min(1.0, shade + 0.2)) for v in c)
            steps = max(1, int(reach))
            for k in range(steps + 1):
                px = x0 + math.cos(angle) * reach * k / steps
                py = y0 + math.sin(angle) * reach * k / steps
                for yy in range(int(py - radius), int(py + radius) + 1):
                    for xx in range(int(px - radius), int(px + radius) + 1):
                        if 0 <= xx < w and 0 <= yy < h and \
                                (xx - px) ** 2 + (yy - py) ** 2 <= radius * radius:
                            pixels[yy][xx] = c
    raw = b"".join(b"\0" + bytes(v for p in line for v in p) for line in pixels)
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def files():
    out = {}
    for i, row in enumerate(STYLE_ROWS, 1):
        out[os.path.join(STYLES, "%02d %s.xml" % (i, row[0]))] = style_text(row).encode()
        out[os.path.join(PRESETS, "%02d %s.png" % (i, row[0]))] = preview_png(row)
    for i, row in enumerate(SMART_ROWS, 1):
        out[os.path.join(SMART, "%02d %s.xml" % (i, row[0]))] = smart_text(row).encode()
    return out


def main():
    args = sys.argv[1:]
    if args not in ([], ["--check"]):
        print("usage: make_autopaint_styles.py [--check]", file=sys.stderr)
        return 2
    wanted = files()
    if args == ["--check"]:
        failed = False
        for folder in (STYLES, SMART, PRESETS):
            present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            for name in present:
                path = os.path.join(folder, name)
                if path not in wanted:
                    print(f"make_autopaint_styles.py: {path}: not made by the generator",
                          file=sys.stderr)
                    failed = True
        for path, blob in wanted.items():
            try:
                with open(path, "rb") as f:
                    same = f.read() == blob
            except OSError:
                same = False
            if not same:
                print(f"make_autopaint_styles.py: {path}: differs from what the generator makes",
                      file=sys.stderr)
                failed = True
        return 1 if failed else 0
    for folder in (STYLES, SMART, PRESETS):
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if os.path.join(folder, name) not in wanted:
                os.remove(os.path.join(folder, name))
    for path, blob in wanted.items():
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(blob)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
