#!/usr/bin/python3
"""Writes the splash screen's artwork into resources/: the picture
"Splash Screen/Default/splash.png" (640 x 480, RGBA, four transparent frames
for the sample paintings), its layout "splash.layout", and five sample
paintings "images/GloryShots/Shot1.JPG" ... "Shot5.JPG" (320 x 240), each a
field of soft strokes computed from its own seed.

Everything is computed (Pillow draws it, DejaVu Sans writes the title); run
it again after changing the art.
"""

import math
import os
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SPLASH = os.path.join(ROOT, "resources", "Splash Screen", "Default")
SHOTS = os.path.join(ROOT, "resources", "images", "GloryShots")
WIDTH, HEIGHT = 640, 480
SHOT_W, SHOT_H = 320, 240
FRAME_W, FRAME_H = 128, 96
FRAME_Y = 196
FRAME_X = [40 + i * 144 for i in range(4)]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

PALETTES = [
    [(38, 70, 83), (42, 157, 143), (233, 196, 106), (244, 162, 97), (231, 111, 81)],
    [(20, 33, 61), (252, 163, 17), (229, 229, 229), (120, 80, 50), (60, 110, 160)],
    [(88, 129, 87), (163, 177, 138), (218, 215, 205), (52, 78, 65), (190, 120, 70)],
    [(110, 40, 60), (200, 90, 90), (240, 200, 170), (70, 60, 110), (230, 160, 60)],
    [(30, 60, 110), (90, 150, 200), (250, 240, 220), (200, 60, 50), (40, 40, 40)],
]


def painting(seed):
    rnd = random.Random(seed)
    colours = PALETTES[seed % len(PALETTES)]
    img = Image.new("RGB", (SHOT_W, SHOT_H), colours[2])
    draw = ImageDraw.Draw(img)
    for _ in range(260):
        c = rnd.choice(colours)
        x, y = rnd.uniform(-20, SHOT_W + 20), rnd.uniform(-20, SHOT_H + 20)
        angle = rnd.uniform(0, math.pi) if seed % 2 else rnd.gauss(0.3, 0.4)
        length, width = rnd.uniform(15, 70), int(rnd.uniform(3, 14))
        pts = []
        for k in range(6):
            t = k / 5.0
            bend = math.sin(t * math.pi) * rnd.uniform(-6, 6)
            pts.append((x + math.cos(angle) * length * t - math.sin(angle) * bend,
                        y + math.sin(angle) * length * t + math.cos(angle) * bend))
        jitter = tuple(max(0, min(255, v + rnd.randint(-18, 18))) for v in c)
        draw.line(pts, fill=jitter, width=width, joint="curve")
    return img.filter(ImageFilter.SMOOTH_MORE)


def splash_picture():
    img = Image.new("RGBA", (WIDTH, HEIGHT))
    px = img.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            t = y / (HEIGHT - 1)
            grain = ((x * 7 + y * 13) % 17) - 8
            r = int(246 - 22 * t + grain * 0.4)
            g = int(240 - 26 * t + grain * 0.4)
            b = int(228 - 34 * t + grain * 0.4)
            px[x, y] = (r, g, b, 255)
    draw = ImageDraw.Draw(img)
    draw.rectangle([0, 0, WIDTH - 1, HEIGHT - 1], outline=(120, 100, 80, 255), width=2)
    draw.text((40, 48), "Brushwerk", font=ImageFont.truetype(BOLD, 52), fill=(70, 50, 35, 255))
    draw.text((44, 116), "natural-media painting", font=ImageFont.truetype(FONT, 20),
              fill=(120, 95, 70, 255))
    for x in FRAME_X:
        draw.rectangle([x - 5, FRAME_Y - 5, x + FRAME_W + 4, FRAME_Y + FRAME_H + 4],
                       fill=(92, 70, 52, 255))
        draw.rectangle([x, FRAME_Y, x + FRAME_W - 1, FRAME_Y + FRAME_H - 1], fill=(0, 0, 0, 0))
    return img


LAYOUT = """<?xml version="1.0" encoding="UTF-8"?>
<splash>
\t<major-message platform="mac">
\t\t<font size="13" face="DejaVu Sans"/>
\t\t<color red="70" green="50" blue="35" alpha="255"/>
\t\t<layout x="360" y="360" width="250" height="20"/>
\t</major-message>
\t<minor-message platform="mac">
\t\t<font size="11" face="DejaVu Sans"/>
\t\t<color red="120" green="95" blue="70" alpha="255"/>
\t\t<layout x="360" y="382" width="250" height="18"/>
\t</minor-message>
\t<version platform="mac">
\t\t<font size="11" face="DejaVu Sans"/>
\t\t<color red="120" green="95" blue="70" alpha="255"/>
\t\t<layout x="500" y="64" width="110" height="18"/>
\t</version>
\t<copyright platform="mac">
\t\t<font size="9" face="DejaVu Sans"/>
\t\t<color red="120" green="95" blue="70" alpha="255"/>
\t\t<layout x="30" y="430" width="580" height="34"/>
\t</copyright>
\t<gloryshots platform="mac">
\t\t<source x="0" y="0" width="320" height="240"/>
{destinations}\t</gloryshots>
</splash>
"""


def main():
    os.makedirs(SPLASH, exist_ok=True)
    os.makedirs(SHOTS, exist_ok=True)
    splash_picture().save(os.path.join(SPLASH, "splash.png"), optimize=True)
    destinations = "".join(
        f'\t\t<destination order="{i}" index="{i}" x="{x}" y="{FRAME_Y}" '
        f'width="{FRAME_W}" height="{FRAME_H}"/>\n' for i, x in enumerate(FRAME_X))
    with open(os.path.join(SPLASH, "splash.layout"), "w", newline="\n") as f:
        f.write(LAYOUT.format(destinations=destinations))
    for n in range(1, 6):
        painting(n).save(os.path.join(SHOTS, f"Shot{n}.JPG"), quality=82)


if __name__ == "__main__":
    main()
