#!/usr/bin/env python3
"""Writes resources/scripts/first_strokes.txt, the script ./run.sh plays.

A landscape on a warm paper, one passage per medium of the shipped brush
library: a watercolour wash for the sky, airbrush haze, bristle and oil
hills, a palette-knife scrape, an impasto ridge,
spatter, a ribbon, pencil hatching and liquid-ink lines. Every stroke is a
dense run of points with pressure and tilt ramps, as a tablet reports
them. Each passage paints in its own colour. The picture is saved in
every format that has a writer.

    python3 tools/make_first_strokes.py      # rewrites the script
"""
import math
import os

WIDTH, HEIGHT = 1200, 800
PAPER = (244, 236, 220)
LIBRARY = "Brushwerk Brushes"
WET_LAYER_MARGIN = 50  # a watercolour or liquid-ink layer's reach past the canvas, a side
SPACING = 3.0  # pixels between points: a tablet's report rate at a calm hand


class Script:
    def __init__(self):
        self.lines = []
        self.time = 0

    def add(self, line):
        self.lines.append(line)

    def variant(self, category, name, colour=None):
        self.add('variant "%s" "%s" "%s"' % (LIBRARY, category, name))
        # After the variant: one that carries its own colours sets them when
        # it becomes current.
        if colour is not None:
            self.add("color red %d green %d blue %d" % colour)

    def stroke(self, path, pressure=(0.3, 1.0, 0.4), tilt=(0.2, 0.6), bearing=0.3, shift=0):
        """One stroke along `path` (a function of 0..1 giving x, y).

        Pressure rises from its first value to its peak in the middle and
        eases to its last; tilt ramps from its first value to its second.
        Points are recorded in the painted layer's coordinates: `shift` is
        how far that layer's origin lies up and left of the canvas's.
        """
        length, last = 0.0, path(0.0)
        for i in range(1, 201):
            here = path(i / 200.0)
            length += math.hypot(here[0] - last[0], here[1] - last[1])
            last = here
        count = max(2, int(length / SPACING) + 1)
        self.add("stroke_start")
        for i in range(count):
            f = i / (count - 1)
            x, y = path(f)
            if f < 0.5:
                p = pressure[0] + (pressure[1] - pressure[0]) * math.sin(f * math.pi)
            else:
                p = pressure[2] + (pressure[1] - pressure[2]) * math.sin(f * math.pi)
            t = tilt[0] + (tilt[1] - tilt[0]) * f
            self.add("pnt x %.2f y %.2f time %d prs %.2f tlt %.2f brg %.2f" %
                     (x + shift, y + shift, self.time, p, t, bearing))
            self.time += 8
        self.add("stroke_end")
        self.time += 200


def line(x0, y0, x1, y1, wave=0.0, waves=1.0):
    def at(f):
        x = x0 + (x1 - x0) * f
        y = y0 + (y1 - y0) * f + wave * math.sin(f * math.pi * 2 * waves)
        return x, y
    return at


def make():
    s = Script()
    s.add("new width %d height %d resolution 72.00000 width_unit 1 height_unit 1 "
          "resolution_unit 1 paper_color red %d green %d blue %d" % ((WIDTH, HEIGHT) + PAPER))
    s.add("start_random 1234567 7654321")

    # Sky: a watercolour wash on its wet layer (which reaches past the
    # canvas by its margin on every side), dried; the canvas is then made
    # the target again, so that the dry media paint on it.
    s.variant("Watercolour", "Wet Spatter", (88, 136, 196))
    for row in range(3):
        y = 80 + row * 60
        s.stroke(line(60, y, 1140, y + 16, wave=12, waves=1.5), pressure=(0.5, 0.9, 0.6),
                 shift=WET_LAYER_MARGIN)
    s.add("dry_water_color_layer")
    s.add("drop_all")
    s.add('floating_select ""')

    # Haze over the horizon.
    s.variant("Airbrushes", "Detail Airbrush", (214, 196, 206))
    s.stroke(line(60, 330, 1140, 320, wave=14, waves=1.0), pressure=(0.2, 0.7, 0.2))

    # Hills: bristle strokes, then the digital oil's.
    # (The bristle model sets up its bristles once, at about half a second
    # of processor time, and then costs the most per point: its strokes are
    # few, short and of one variant.)
    s.variant("Acrylics", "Flat Acrylic", (72, 112, 64))
    s.stroke(line(40, 420, 220, 404, wave=12, waves=0.5))
    s.stroke(line(980, 420, 1160, 440, wave=-10, waves=0.5))
    s.variant("Oils", "Oil Filbert", (96, 128, 60))
    for k in range(4):
        s.stroke(line(120 + k * 40, 470 + k * 24, 1080 - k * 30, 460 + k * 26, wave=18))

    # A palette-knife scrape across the foreground.
    s.variant("Palette Knives", "Palette Knife", (122, 92, 60))
    s.stroke(line(120, 660, 520, 610), pressure=(0.6, 1.0, 0.7), tilt=(0.5, 0.7))

    # An impasto ridge under a warm light from the upper left.
    s.variant("Impasto", "Impasto Ridge", (186, 144, 64))
    for k in range(3):
        s.stroke(line(640, 640 + k * 24, 1100, 620 + k * 26, wave=10, waves=1.0))
    s.add("impasto_lighting amount 120 picture 100 shine 40 refl 0 exposure  1.000 nlights 1")
    s.add("light brightness  0.900 conc 8 dir_x -0.500 dir_y -0.500 dir_z  0.700 "
          "red  1.000 green  0.950 blue  0.850")
    s.add("end_impasto_lighting")

    # Spatter for the meadow, streaks for its grass, a ribbon of a path.
    s.variant("Spatter", "Spatter Dots", (92, 150, 64))
    s.stroke(line(80, 720, 600, 740, wave=10), pressure=(0.4, 1.0, 0.4))
    s.variant("Spatter", "Streak Spatter", (58, 118, 44))
    s.stroke(line(640, 730, 1140, 720, wave=8), pressure=(0.4, 1.0, 0.4))
    s.variant("Image Brushes", "Ribbon", (192, 160, 112))
    s.stroke(line(560, 790, 700, 470, wave=30, waves=0.5), pressure=(0.9, 0.6, 0.2))

    # Pencil hatching and chalk on the paper's grain.
    s.variant("Pencils and Chalk", "Sharp Pencil", (58, 58, 70))
    for k in range(8):
        s.stroke(line(900 + k * 12, 180, 860 + k * 12, 280), pressure=(0.4, 0.8, 0.4))
    s.variant("Pencils and Chalk", "Square Chalk", (164, 82, 60))
    s.stroke(line(60, 600, 300, 590, wave=6))

    # Liquid-ink lines on their own layer, last; the layers are dropped so
    # that every file holds the same flat picture.
    s.variant("Liquid Ink", "Ink Round", (30, 40, 92))
    # Its layer reaches past the canvas by the same margin as the wet layer.
    s.stroke(line(180, 250, 420, 200, wave=18, waves=1.0), pressure=(0.2, 1.0, 0.1),
             shift=WET_LAYER_MARGIN)
    s.stroke(line(200, 270, 440, 230, wave=-14, waves=1.0), pressure=(0.2, 0.9, 0.1),
             shift=WET_LAYER_MARGIN)
    s.add("drop_all")

    for name, code in (("rif", 1), ("png", 3), ("tif", 2), ("jpg", 9), ("psd", 4), ("bmp", 5),
                       ("pcx", 6), ("tga", 7), ("pct", 11), ("gif", 8)):
        s.add('save_as "first_strokes.%s" type %d flags 0' % (name, code))
    return "\n".join(s.lines) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "resources", "scripts", "first_strokes.txt")
    with open(path, "w") as f:
        f.write(make())


if __name__ == "__main__":
    main()
