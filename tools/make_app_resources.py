#!/usr/bin/env python3
"""Writes the application's resource file, resources/Brushwerk.rsrc: a data-fork
file in the standard resource layout (big-endian), read at run time through the
foundation's resource maps.

Every resource is generated here from a fixed recipe, so the file can be
rebuilt byte for byte:

  'PST2' 1  the bristle pattern of the static-bristle dabs (and the seed points
            of the smart strokes): a 16-bit count n, then n records of three
            unsigned 32-bit fractions (value / 2^32): x, y and a size whose
            square root is the bristle's radius in pattern units.

  'ThSz' 1, 2  the Layers palette's thumbnail sizes (1 layers, 2 masks): one
            big-endian 32-bit value, 0 none, 1 small, 2 medium, 3 large.

  'PIKT' n  the Layers list's icons as pixel handles: a rectangle (top,
            left, bottom, right: 0, 0, height, width) then the pixels row by
            row as 32-bit words, the transparency in bits 24-31 (0 opaque,
            255 clear) over 0x00RRGGBB. 128/129 the eye open and shut, 130 the
            lock, 131 a pixel layer, 132 a watercolour layer, 133 a liquid-ink
            layer, 135 a plug-in layer, 136 a text layer, 137 a shape, 138 a
            mask, 140 a pixel layer composited by dye absorption, 141 a layer
            nested in a pixel layer, 142/143 a group closed and open, 158 the
            clone source.

  'PIKT' 800-802  the Brush Creator's slider pictures, as the list icons:
            800 the brush size (two dots, small and large), 801 the scratch
            pad's zoom (a magnifier), 802 the randomizer's amount (a dot and
            a scatter).

  'cicn' 803, 804  the Brush Creator's button icons, 20 x 20, 8-bit indexed
            with a mask: 803 the randomizer's re-roll (a die), 804 the
            transposer's blend (swatches from red to blue down a column).

  'PIKT' 790, 791  the Customize Workspace dialog's New (a plus) and Delete
            (a minus) buttons, as the list icons.

  'PNG ' 803  the workspace dialog's preview with nothing to show.

  'STRK' 1-4  the strokes the brush previews play: a 16-bit count n, then n
            points of eight 32-bit fields (x, y in 16.16 pixels about the
            stroke's centre, time in ticks, pressure 16.16, tilt, bearing,
            wheel, rotation). 1 the randomizer's cells, 2 the transposer's, 3
            the Brush Creator's main preview (277 x 88), 4 the brush library's
            and the tracker's previews (151 x 24 and 135 x 24): each an S-curve
            that fits its preview with room for the brush, its pressure
            rising from the start and falling towards the end.

  'NEWP' 0  the new-picture record: two 32-bit and two 16-bit reserved
            values, a 32-bit and a 16-bit reserved value, then at offset 18 the
            paper colour (0x00RRGGBB) that opened layered files put under
            their layers; 22 bytes, white.

  'STR#' 5, 31  string tables 5 (the PostScript fragments of printed pages)
            and 31 (entry 3, the printer font line): a 16-bit count, then the
            entries as length-prefixed texts; from resources/ps/fragments.ps.
  'STR#' 17000-17999  the substitution tables: the names of the items of
            the application's own libraries that stored names refer to as
            "<str t=TTTTT i=III>"; from the entries of those tables in
            resources/StringData.xml (section "Str#"), as table 5.
  'SCRE' -1  the halftone spot function of separation plates, lines ended by
            carriage returns; from resources/ps/fragments.ps.

  'ALRT' n  an alert: its rectangle (top, left, bottom, right), the id of its
            item list and its stage word (bit 3: the second button is the
            default).
  'DITL' n  an alert's items: a count less one, then per item four reserved
            bytes, a rectangle, a type byte (4 button, 8 static text) and a
            length-prefixed text padded to even length; "^0" to "^3" are the
            alert's parameters.
  'DLOG' n  a modal dialog: its rectangle (top, left, bottom, right), the
            window definition (16 bits, 5 movable modal), visible and close-box
            bytes each followed by a filler, a 32-bit reference constant, the
            id of its item list and a length-prefixed title padded to even
            length.
  'DITL' n  a dialog's items, as an alert's; besides buttons and static text
            the type bytes 16 (edit text) and 5 (check box). Dialog 539 asks
            for a preset's name: 1 Save, 2 Cancel, 3 the name (edit text), 4
            its label. Dialog 126 asks the name the current pattern is added
            to the user's library under: 1 OK, 2 Cancel, 3 the name, 4 its
            label; dialog 129 the same for the current nozzle. Dialog 224 asks the scale a nozzle is checked out at:
            1 OK, 2 Cancel, 3 the percent. Item list 906 is the library file
            dialog's custom area: 1 the new-library button, 2 the web-page
            button. Type byte 6 is a radio button, 0 a user item (drawn by
            the application). Dialog 169 asks a new movie's options: 1 OK,
            2 Cancel, radios 3-6 the frames shown (2 to 5), radios 7-10 the
            depth (32-bit words, 16-bit words, the colour cube, grey), 11
            and 12 their labels. Dialog 170 asks the frames shown of a movie
            opened: 1 OK, 2 Cancel, radios 3-6, 7 their label. Dialog 195
            is the GIF palette preview: 1 OK, 2 the preview area. Dialog 39
            is Capture Pattern: 1 OK, 2 Cancel, 3 the preview, radios 4-6
            the pattern types, 7 the offset slider, 8 the name. Dialog 160
            asks a nozzle's grid: 1 OK, 2 Cancel, 3-8 item width, item
            height, ranks and the three rank counts, 10-20 their labels.
            Dialogs 194 and 196 are the GIF and JPEG save options, 79 the
            EPS options (their items are listed where they are made), 301
            the Mosaic dialog, 128, 542 and 543 the layer attributes of a
            layer, a liquid-ink and a watercolour layer.
  'DLOG' 164-167, 'DITL' 164-167  the frame window of a movie showing 5, 4,
            3 or 2 frames (n): 1 the current frame number, 2 the frame
            count, 3-8 the buttons First, Previous, Stop, Play, Next, Last
            (user items), 9 the rate slider, then per slot k 10 + 3k its
            thumbnail, 11 + 3k its frame number and 12 + 3k its marker.
            Dialog 168 goes to a frame: 1 OK, 2 Cancel, 3 the frame number,
            4 its label. Dialog 178 adds frames, 179 deletes and 180 erases
            a range of them, 181 inserts a movie, 177 asks what Save As
            writes of a movie, 182 how a QuickTime movie is compressed, 172
            how the grain moves from frame to frame (their items are listed
            where they are made).
  'MVIC' 1-21  the frame window's pictures: a width and a height (16 bits
            each), then the pixels row by row as 32-bit 0x00RRGGBB words.
            1-5 the thumbnails' shadow (1 and 3 4 x 4 at the top and bottom
            of the right edge, 2 one row of it, 4 one column of the bottom
            edge, 5 its left end), 6 the current slot's marker (15 x 9),
            9/10 Play, 11/12 Stop, 13/14 Next, 15/16 Previous, 17/18 First,
            19/20 Last (each normal, then pressed; 24 x 23) and 21 Play
            while playing.
  'MENU' n  a menu: id, width, height, definition id (32 bits), a filler, the
            enable flags (bit 0 the menu, bit n item n), the length-prefixed
            title, then per item its length-prefixed text, icon, key
            equivalent, mark and style bytes, ended by an empty text. Menu 1
            is the application menu; 201 and 215 are the document windows'
            button menus; 6, 100, 102, 132, 212 and 533 are the choices
            the script editor offers for a menu field (save formats,
            expressions, nozzle-rank expressions, composite methods, depth
            methods and volume expressions: item i stands for the i-th
            code); the other older menus the legacy palettes and pop-ups
            fill at run time are made here empty; 1521 and 1522 are the
            script and colour selectors' options menus. Every menu carries its
            title as its resource name too: the script editor labels a
            menu field with its menu's name.
  'CURS' n  a plain cursor: 16 rows of image, 16 rows of mask, the hot spot
            (vertical, horizontal). 216 is the custom windows' resize cursor;
            205 the grab hand of scrolling a drawer palette by dragging;
            140 the view's rotation (a turning arrow), 204 sampling colour
            from a document behind (a dropper), 208 and 209 zooming in and
            out (a lens with a plus or a minus), 119 resizing the Layers
            list's strip (two rules with arrows up and down), 148 reading
            the levels over the Correct Colors graph (an open cross-hair),
            224 dragging a layer or a curve (the arrow with a four-way
            cross), 407-410 what a Command-click in the Layers list does
            with a layer's transparency (the arrow with a mask square:
            replace, then with a plus, a minus and a cross for add,
            subtract and intersect), 116, 117, 120 and 121 dragging a
            top-right, top-left, bottom-left or bottom-right handle (a
            diagonal double arrow), 118 a left or right edge's handle (119
            turned on its side), 122 and 123 skewing along a vertical or
            horizontal edge (a rule between arrows pointing apart), 217 rotating at a handle (as 140), 212
            the plain lasso (a loop and rope), 220 and 221 the lasso adding
            or subtracting (with a plus or a minus), 402 dragging a layer's copy (the arrow with two
            overlapping frames), 405 subtracting from the selection (the
            arrow with a dotted marquee and a minus), each masked one pixel
            round its image.
  'crsr' n  a colour cursor: a 96-byte header (type 0x8001, the offsets of the
            pixel map and of the pixels, the one-bit image, mask and hot spot
            at 20), a 50-byte pixel map at 96 (4 bits per pixel, row bytes 8,
            the colour table's offset at +42), 16 rows of pixels at 146 and a
            colour table at 274 (seed, flags, size = entries - 1, then value
            and red, green, blue per entry). The brush cursors 128-135, 213 and
            those of the cursor kinds, 228-254, paint with entry 1, which the
            application tints with the current colour; entry 2 (the last,
            never tinted) is the black outline. The
            progress cursors 300-307 are the frames of a turning wheel.
  'Z7PA' 1, 3, 6, 7, 9, 32-38  the toolbox (one button per tool), the
            brush's property bar, the colour wheel, the brush selectors with
            the recent brushes, the layers, the script list, the two
            portfolios (the stored selections' and the images' lists) and
            the papers, gradients, patterns and weaves (each its selector) as
            compiled palettes, read with the feature
            "CompiledInterfaces" (on in the full product): a 146-byte header (id at 8, object count at
            34, state count at 44, radio group count at 54, current state id
            at 56, length-prefixed name at 66, width at 132, height at 136,
            -1 at 144), the palette's objects, then each state: a 120-byte
            record (id at 8, radio group count at 18, object count at 32,
            name at 38), its 154-byte radio groups (value, first member id,
            count, flags at 8; the command run on a change at 26) and its
            objects. An object is a 76-byte header (id, kind, flags, state
            id, group word, four rectangles top-left-bottom-right, the
            length-prefixed name at 44) and its kind's record: the push
            button's (kind 12) holds its disabled byte at 5 and the command
            it runs at 78; the panel host's (kind 20) 258 bytes (its data
            source, which chooses the panel that draws it, at 130) and the
            divider (kind 4) none; the pop-up's (kind 9) 220 bytes (its menu
            id at 20, the command at 92, the data source at 156) and the
            notched slider's (kind 22) 208 (the notch count at 4, the
            command at 80, the data source at 144). The Layers palette's
            pop-up shows the current layer's composite method (menu 132),
            its slider the layer's opacity in tenths ("layer-opacity").
  'Z7PC' 3901, 3902  the Auto-Painting palette's Play and Stop pictures
            (its picture buttons of kind 17 show them), pixel handles as
            'PIKT', opaque.
  'Z7BB' 1-4  the palette art as pixel handles (as 'PIKT'): 1-3 the ends
            and middle of a level bar (kept for the chain: an image loads
            only when those before it did), 4 the notched slider's thumb.

Usage: tools/make_app_resources.py [output path]
"""
import colorsys
import math
import os
import struct
import sys
import zlib
import xml.etree.ElementTree as ET


def park_miller(state):
    hi, lo = divmod(state, 127773)
    t = 16807 * lo - 2836 * hi
    return t if t > 0 else t + 0x7FFFFFFF


def bristle_pattern(count=256, seed=0x1234567):
    """Uniform positions in the unit square; radii between 0.03 and 0.09."""
    out = [struct.pack(">h", count)]
    s = seed
    for _ in range(count):
        s = park_miller(s)
        x = s / 2147483647.0
        s = park_miller(s)
        y = s / 2147483647.0
        s = park_miller(s)
        r = 0.03 + 0.06 * (s / 2147483647.0)
        frac = lambda v: min(int(v * 4294967296.0), 0xFFFFFFFF)
        out.append(struct.pack(">III", frac(x), frac(y), frac(r * r)))
    return b"".join(out)


def alert(rect, items, stages=0):
    return struct.pack(">hhhhhh", *rect, items, stages)


def item_list(items):
    """items: list of (type, rect, text)."""
    out = struct.pack(">h", len(items) - 1)
    for kind, rect, text in items:
        data = text.encode("mac_roman")
        out += b"\0\0\0\0" + struct.pack(">hhhh", *rect) + bytes([kind, len(data)]) + data
        if len(data) & 1:
            out += b"\0"
    return out


BUTTON, STATIC_TEXT = 4, 8


def message_alert(buttons, width=360, text="^0"):
    """An alert showing its text (by default parameter 0) above its buttons,
    right-aligned."""
    items = []
    right = width - 12
    for label in buttons:
        items.append((BUTTON, (92, right - 80, 112, right), label))
        right -= 92
    items.append((STATIC_TEXT, (12, 60, 80, width - 12), text))
    return items


def cursor(rows, mask_rows, hot):
    return struct.pack(">16H", *rows) + struct.pack(">16H", *mask_rows) + struct.pack(">hh", *hot)


def cross_cursor():
    rows = [0x0100 if r != 7 else 0xFFFE for r in range(15)] + [0]
    mask = [0x0380 if r not in (6, 7, 8) else 0xFFFE for r in range(15)] + [0]
    return cursor(rows, mask, (7, 7))


def ring_cursor(slash):
    """A ring (the busy cursor), or a ring with a slash (nothing to click)."""
    rows, mask = [], []
    for y in range(16):
        row = m = 0
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            on = 25 <= d <= 49 or (slash and abs(x - y) <= 0 and d < 49)
            if on:
                row |= 0x8000 >> x
            if d <= 56:
                m |= 0x8000 >> x
        rows.append(row)
        mask.append(m)
    return cursor(rows, mask, (8, 8))


def resize_cursor():
    """Four arrows out of the centre: the custom windows' resize parts."""
    rows, mask = [0] * 16, [0] * 16

    def dot(x, y, image):
        if 0 <= x < 16 and 0 <= y < 16:
            mask[y] |= 0x8000 >> x
            if image:
                rows[y] |= 0x8000 >> x

    for image in (False, True):
        grow = 0 if image else 1
        for i in range(1, 15):  # the two shafts
            for g in range(-grow, grow + 1):
                dot(i, 7 + g, image)
                dot(7 + g, i, image)
        for k in range(1, 4):  # the four heads
            for g in range(-k - grow, k + grow + 1):
                dot(k, 7 + g, image)
                dot(14 - k, 7 + g, image)
                dot(7 + g, k, image)
                dot(7 + g, 14 - k, image)
    return cursor(rows, mask, (7, 7))


def outlined_cursor(points, hot):
    """A cursor of the image points, its mask the image grown by a pixel
    each way so that it shows on any ground."""
    rows, mask = [0] * 16, [0] * 16
    for x, y in points:
        if 0 <= x < 16 and 0 <= y < 16:
            rows[y] |= 0x8000 >> x
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                mx, my = x + dx, y + dy
                if 0 <= mx < 16 and 0 <= my < 16:
                    mask[my] |= 0x8000 >> mx
    return cursor(rows, mask, hot)


def ring_points(cx, cy, radius, start=0.0, end=360.0):
    points = set()
    steps = 96
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        points.add((int(round(cx + radius * math.cos(a))), int(round(cy - radius * math.sin(a)))))
    return points


def rotate_cursor():
    """Most of a circle with an arrowhead at its open end."""
    points = ring_points(7, 7, 5, 60, 360)
    # The head at the arc's start (60 degrees), pointing along the turn.
    points |= {(9, 1), (10, 1), (11, 1), (10, 2), (10, 3), (9, 3)}
    return outlined_cursor(sorted(points), (7, 7))


def dropper_cursor():
    """A dropper from the top right down to its tip at the bottom left."""
    points = set()
    for i in range(9):  # the glass tube
        points.add((1 + i, 14 - i))
    for i in range(3):  # the bulb
        for j in range(3):
            points.add((11 + i, 2 + j))
    points |= {(10, 5), (9, 4)}  # the collar
    return outlined_cursor(sorted(points), (14, 1))


def lens_cursor(plus):
    """A lens ring with a handle, a minus across it and a plus for zooming in."""
    points = ring_points(6, 6, 4)
    for i in range(4):  # the handle
        points.add((10 + i, 10 + i))
        points.add((11 + i, 10 + i))
    for x in range(4, 9):
        points.add((x, 6))
    if plus:
        for y in range(4, 9):
            points.add((6, y))
    return outlined_cursor(sorted(points), (6, 6))


def arrow_points():
    """The pointer arrow at the top left, its tip the hot spot (1, 1), leaving
    the right and bottom of the cursor for a badge."""
    points = {(x, y) for y in range(1, 8) for x in range(1, y + 1)}
    points |= {(x, 8) for x in range(1, 5)}
    points |= {(1, 9), (2, 9), (4, 9), (5, 9), (5, 10), (6, 10), (5, 11), (6, 11)}
    return points


def badged_arrow_cursor(badge):
    return outlined_cursor(sorted(arrow_points() | badge), (1, 1))


def mask_square_points():
    """A small frame round a solid core: a layer's transparency as a mask."""
    points = {(x, y) for x in range(9, 15) for y in (9, 14)}
    points |= {(x, y) for x in (9, 14) for y in range(9, 15)}
    points |= {(x, y) for x in (11, 12) for y in (11, 12)}
    return points


# The signs of what a Command-click does with the selection: replace (none),
# add, subtract, intersect; drawn above the mask square.
SELECTION_SIGNS = [
    set(),
    {(12, y) for y in range(2, 7)} | {(x, 4) for x in range(10, 15)},
    {(x, 4) for x in range(10, 15)},
    {(10 + i, 2 + i) for i in range(5)} | {(14 - i, 2 + i) for i in range(5)},
]


def transparency_cursor(operation):
    return badged_arrow_cursor(mask_square_points() | SELECTION_SIGNS[operation])


def move_cursor():
    """The arrow with a four-way cross: something under it can be dragged."""
    cross = {(x, 12) for x in range(9, 16)} | {(12, y) for y in range(9, 16)}
    cross |= {(10, 11), (10, 13), (14, 11), (14, 13), (11, 10), (13, 10), (11, 14), (13, 14)}
    return badged_arrow_cursor(cross)


def strip_resize_cursor(vertical=True):
    """Two rules with arrows up and down (or left and right): dragging a
    strip's edge or a box's edge handle."""
    points = {(x, y) for x in range(2, 13) for y in (6, 9)}
    for y in list(range(1, 6)) + list(range(10, 15)):  # the shafts
        points.add((7, y))
    for k in (1, 2):  # the heads
        for g in range(-k, k + 1):
            points.add((7 + g, 1 + k))
            points.add((7 + g, 14 - k))
    if not vertical:
        points = {(y, x) for x, y in points}
    return outlined_cursor(sorted(points), (7, 7))


def probe_cursor():
    """A cross-hair open round its centre dot: reading the levels under it."""
    points = {(7, 7)}
    for i in list(range(1, 5)) + list(range(10, 14)):
        points.add((i, 7))
        points.add((7, i))
    return outlined_cursor(sorted(points), (7, 7))


def diagonal_resize_cursor(rising):
    """A double-headed arrow along a diagonal: dragging a corner handle,
    rising (bottom left to top right) or falling (top left to bottom right)."""
    def at(x, y):
        return (x, 14 - y) if rising else (x, y)
    points = {at(i, i) for i in range(1, 14)}
    for k in range(1, 4):  # the heads along both edges of each end
        points |= {at(1 + k, 1), at(1, 1 + k), at(13 - k, 13), at(13, 13 - k)}
    return outlined_cursor(sorted(points), (7, 7))


def skew_cursor(vertical):
    """A rule between two arrows pointing apart along it: sliding one edge
    of the box past the other (a skew)."""
    points = set()
    for i in range(1, 14):
        points |= {(7, i), (4, i), (10, i)}
    for k in (1, 2):
        points |= {(4 - k, 1 + k), (4 + k, 1 + k), (10 - k, 13 - k), (10 + k, 13 - k)}
    if not vertical:
        points = {(y, x) for x, y in points}
    return outlined_cursor(sorted(points), (7, 7))


def lasso_cursor(plus, badge=True):
    """A lasso's loop and rope, with a plus (adding to the selection) or a
    minus (taking from it) beside the loop unless `badge` is off (the plain
    lasso); the rope's end is the hot spot."""
    points = {(int(round(6 + 4.5 * math.cos(math.radians(a)))),
               int(round(5 - 2.5 * math.sin(math.radians(a))))) for a in range(0, 360, 6)}
    points |= {(4, 8), (3, 9), (3, 10), (4, 11), (3, 12), (2, 13), (1, 14)}  # the rope
    if badge:
        points |= {(x, 12) for x in range(10, 15)}
    if badge and plus:
        points |= {(12, y) for y in range(10, 15)}
    return outlined_cursor(sorted(points), (1, 14))


def duplicate_cursor():
    """The arrow with two overlapping layer frames: dragging a copy."""
    frames = {(x, y) for x in range(8, 13) for y in (8, 12)}
    frames |= {(x, y) for x in (8, 12) for y in range(8, 13)}
    # The copy behind, down and to the right, shows only outside the front.
    frames |= {(x, 15) for x in range(11, 16)} | {(15, y) for y in range(11, 16)}
    frames |= {(x, 11) for x in range(13, 16)} | {(11, y) for y in range(13, 16)}
    return badged_arrow_cursor(frames)


def selection_subtract_cursor():
    """The arrow with a dotted marquee and a minus: taking from the selection."""
    marquee = {(x, y) for x in range(9, 16, 2) for y in (9, 15)}
    marquee |= {(x, y) for x in (9, 15) for y in range(9, 16, 2)}
    marquee |= {(x, 4) for x in range(10, 15)}
    return badged_arrow_cursor(marquee)


def colour_cursor(pixels, hot, table):
    """pixels: 16 rows of 16 colour-table indices, None for transparent."""
    data, mask, rows = [], [], b""
    for row in pixels:
        d = m = 0
        packed = bytearray(8)
        for x, index in enumerate(row):
            if index is None:
                continue
            m |= 0x8000 >> x
            if index != 0:
                d |= 0x8000 >> x
            packed[x // 2] |= index << (4 if x % 2 == 0 else 0)
        data.append(d)
        mask.append(m)
        rows += bytes(packed)
    header = struct.pack(">hIIIhI", -32767, 96, 146, 0, 0, 0)
    header += struct.pack(">16H", *data) + struct.pack(">16H", *mask) + struct.pack(">hh", *hot)
    header += struct.pack(">II", 0, 0)
    pixmap = struct.pack(">IHhhhhhhIIIhhhhII", 0, 0x8000 | 8, 0, 0, 16, 16, 0, 0, 0,
                         0x00480000, 0x00480000, 0, 4, 1, 4, 0, 274)
    pixmap += struct.pack(">I", 0)
    colours = struct.pack(">IHh", 0, 0, len(table) - 1)
    for i, (r, g, b) in enumerate(table):
        colours += struct.pack(">HHHH", i, r, g, b)
    out = header + pixmap + rows + colours
    assert len(header) == 96 and len(pixmap) == 50 and len(rows) == 128
    return out


WHITE, BLACK, GREY = (0xFFFF, 0xFFFF, 0xFFFF), (0, 0, 0), (0x8888, 0x8888, 0x8888)


def brush_cursor(shape):
    """shape(x, y) -> None, 1 (paint colour) or 2 (outline), around the centre (7, 7)."""
    return colour_cursor([[shape(x - 7, y - 7) for x in range(16)] for y in range(16)],
                         (7, 7), [WHITE, BLACK, BLACK])


def ring(r_in, r_out, fill=None):
    def shape(x, y):
        d = x * x + y * y
        if r_in * r_in <= d <= r_out * r_out:
            return 2
        if fill is not None and d <= fill * fill:
            return 1
        return None
    return shape


BRUSH_SHAPES = {
    128: ring(5, 6, fill=3),
    129: lambda x, y: 2 if (x == 0 or y == 0) and abs(x) + abs(y) > 1 and max(abs(x), abs(y)) <= 6
         else (1 if x == 0 and y == 0 else None),
    130: ring(3, 4, fill=2),
    131: lambda x, y: 2 if max(abs(x), abs(y)) == 5 else (1 if max(abs(x), abs(y)) <= 3 else None),
    132: lambda x, y: 1 if x * x + y * y <= 4 else (2 if x * x + y * y <= 9 else None),
    133: lambda x, y: 2 if abs(x) + abs(y) == 6 else (1 if abs(x) + abs(y) <= 4 else None),
    134: ring(4, 6, fill=2),
    135: lambda x, y: 1 if (x == 0 or y == 0) and max(abs(x), abs(y)) <= 5 else
         (2 if (abs(x) == 1 or abs(y) == 1) and min(abs(x), abs(y)) <= 1 and max(abs(x), abs(y)) <= 6
          else None),
    213: lambda x, y: 2 if y == 5 and abs(x) <= 5 or (y < 5 and abs(x) == (y + 6) // 2 and y >= -6)
         else (1 if y < 5 and abs(x) < (y + 6) // 2 and y >= -6 else None),
}


def outline_only(shape):
    """The shape's outline in the paint colour, nothing else."""
    return lambda x, y: 1 if shape(x, y) == 2 else None


def solid(shape):
    """Every pixel of the shape in the paint colour."""
    return lambda x, y: None if shape(x, y) is None else 1


def dotted_centre(shape):
    """The shape with a black centre pixel."""
    return lambda x, y: 2 if x == 0 and y == 0 else shape(x, y)


def crosshair(x, y):
    if x == 0 and y == 0:
        return 2
    return 1 if (x == 0 or y == 0) and max(abs(x), abs(y)) <= 6 else None


# The cursor kinds' sets: 228-235, 236-243 and 244-251 pair with the plain
# shapes 128-135; 252 is the one cursor of its kind, 253 and 254 alternate.
KIND_SHAPES = {}
for k in range(8):
    KIND_SHAPES[228 + k] = outline_only(BRUSH_SHAPES[128 + k])
    KIND_SHAPES[236 + k] = solid(BRUSH_SHAPES[128 + k])
    KIND_SHAPES[244 + k] = dotted_centre(BRUSH_SHAPES[128 + k])
KIND_SHAPES[252] = crosshair
KIND_SHAPES[253] = outline_only(ring(2, 3))
KIND_SHAPES[254] = outline_only(ring(5, 6))


def wheel_frame(frame):
    """Eight spokes; the spoke of this frame is black, the others grey."""
    import math
    pixels = [[None] * 16 for _ in range(16)]
    for spoke in range(8):
        angle = spoke * math.pi / 4
        for step in range(3, 7):
            x = int(round(7.5 + step * math.cos(angle)))
            y = int(round(7.5 - step * math.sin(angle)))
            pixels[y][x] = 2 if spoke == frame else 1
    return colour_cursor(pixels, (8, 8), [WHITE, GREY, BLACK])


def cursor_resources():
    out = [(b"CURS", 2, cross_cursor()), (b"CURS", 4, ring_cursor(False)),
           (b"CURS", 140, rotate_cursor()), (b"CURS", 154, ring_cursor(True)),
           (b"CURS", 204, dropper_cursor()), (b"CURS", 208, lens_cursor(True)),
           (b"CURS", 205, grab_cursor()), (b"CURS", 209, lens_cursor(False)),
           (b"CURS", 216, resize_cursor()), (b"CURS", 119, strip_resize_cursor()),
           (b"CURS", 148, probe_cursor()), (b"CURS", 224, move_cursor()),
           (b"CURS", 116, diagonal_resize_cursor(True)),
           (b"CURS", 117, diagonal_resize_cursor(False)),
           (b"CURS", 118, strip_resize_cursor(False)),
           (b"CURS", 120, diagonal_resize_cursor(True)),
           (b"CURS", 121, diagonal_resize_cursor(False)),
           (b"CURS", 122, skew_cursor(True)), (b"CURS", 123, skew_cursor(False)),
           (b"CURS", 217, rotate_cursor()), (b"CURS", 212, lasso_cursor(False, False)),
           (b"CURS", 220, lasso_cursor(True)),
           (b"CURS", 221, lasso_cursor(False)), (b"CURS", 402, duplicate_cursor()),
           (b"CURS", 405, selection_subtract_cursor())]
    for operation in range(4):
        out.append((b"CURS", 407 + operation, transparency_cursor(operation)))
    for rid, shape in BRUSH_SHAPES.items():
        out.append((b"crsr", rid, brush_cursor(shape)))
    for rid, shape in KIND_SHAPES.items():
        out.append((b"crsr", rid, brush_cursor(shape)))
    for frame in range(8):
        out.append((b"crsr", 300 + frame, wheel_frame(frame)))
    return out


def thumbnail_size_resources():
    return [(b"ThSz", 1, struct.pack(">i", 1)), (b"ThSz", 2, struct.pack(">i", 1))]


GRAB_HAND = [
    "......##........",
    "...##.##.##.....",
    "..#..#..#..#....",
    "..#..#..#..#.##.",
    "..#..#..#..##..#",
    "...#..........#.",
    ".##...........#.",
    "#..#..........#.",
    "#.............#.",
    ".#...........#..",
    "..#..........#..",
    "...#........#...",
    "....#.......#...",
    ".....#......#...",
    ".....########...",
    "................",
]


def grab_cursor():
    """An open hand: dragging a drawer palette's content."""
    rows = [int(r.replace(".", "0").replace("#", "1"), 2) for r in GRAB_HAND]
    mask = []
    for y in range(16):
        m = 0
        for x in range(16):
            inside = GRAB_HAND[y].find("#") <= x <= GRAB_HAND[y].rfind("#")
            if inside and "#" in GRAB_HAND[y]:
                m |= 0x8000 >> x
        mask.append(m)
    return cursor(rows, mask, (8, 8))


LIST_ICON_COLOURS = {
    "#": 0x000000, "g": 0x808080, "l": 0xC0C0C0, "w": 0xFFFFFF, "b": 0x2858B8,
    "c": 0x78B0E8, "r": 0xC02020, "y": 0xE8C040, "o": 0xD07020, "p": 0x9050C0,
}

LIST_ICONS = {
    128: [  # the eye, open
        "...............",
        "....#######....",
        "..##.......##..",
        ".#....###....#.",
        "#....#####....#",
        "#....##w##....#",
        ".#....###....#.",
        "..##.......##..",
        "....#######....",
    ],
    129: [  # shut
        "...............",
        "...............",
        "...............",
        "#.............#",
        ".##.........##.",
        "...#########...",
        "..#..#...#..#..",
        "...............",
        "...............",
    ],
    130: [  # the lock
        "....####....",
        "...#....#...",
        "..#......#..",
        "..#......#..",
        "..#......#..",
        ".##########.",
        ".#yyyyyyyy#.",
        ".#yyy##yyy#.",
        ".#yyy##yyy#.",
        ".#yyyy#yyy#.",
        ".#yyyyyyyy#.",
        ".##########.",
    ],
    131: [  # a pixel layer: a sheet
        "..##########..",
        "..#wwwwwwww#..",
        "..#wccwwwww#..",
        "..#wccwwbbw#..",
        "..#wwwwwbbw#..",
        "..#wwwwwwww#..",
        "..#wwbbwwww#..",
        "..#wwbbwwww#..",
        "..#wwwwwwww#..",
        "..##########..",
    ],
    132: [  # watercolour: a drop
        "......#.......",
        ".....#c#......",
        "....#ccc#.....",
        "...#ccccc#....",
        "..#ccccccc#...",
        "..#cccwccc#...",
        "..#ccwcccc#...",
        "...#ccccc#....",
        "....#####.....",
    ],
    133: [  # liquid ink: a dark drop
        "......#.......",
        ".....###......",
        "....#####.....",
        "...#######....",
        "..#########...",
        "..####w####...",
        "..###w#####...",
        "...#######....",
        "....#####.....",
    ],
    135: [  # plug-in: a plug
        "...#....#.....",
        "...#....#.....",
        "..########....",
        "..#pppppp#....",
        "..#pppppp#....",
        "...#pppp#.....",
        "....#pp#......",
        ".....##.......",
        ".....##.......",
    ],
    136: [  # text
        "..##########..",
        "..#...##...#..",
        "......##......",
        "......##......",
        "......##......",
        "......##......",
        "......##......",
        ".....####.....",
    ],
    137: [  # a shape
        "......##......",
        ".....#oo#.....",
        "....#oooo#....",
        "...#oooooo#...",
        "..#oooooooo#..",
        ".#oooooooooo#.",
        "##############",
    ],
    138: [  # a mask
        "##############",
        "#wwwwwwwwwwww#",
        "#www######www#",
        "#ww########ww#",
        "#ww########ww#",
        "#ww########ww#",
        "#www######www#",
        "#wwwwwwwwwwww#",
        "##############",
    ],
    140: [  # composited by dye absorption: a sheet under two dyed washes
        "..##########..",
        "..#wwwwwwww#..",
        "..#wccccwww#..",
        "..#wccccyyy#..",
        "..#wccbbyyy#..",
        "..#wwwbbyyy#..",
        "..#wwwyyyyy#..",
        "..#wwwwwwww#..",
        "..#wwwwwwww#..",
        "..##########..",
    ],
    141: [  # nested in a pixel layer: two sheets
        "##########....",
        "#wwwwwwww#....",
        "#ww##########.",
        "#ww#wwwwwwww#.",
        "#ww#wwbbwwww#.",
        "####wwbbwwww#.",
        "...#wwwwwwww#.",
        "...##########.",
    ],
    142: [  # a group, closed: a triangle to the right
        "...#..........",
        "...##.........",
        "...###........",
        "...####.......",
        "...#####......",
        "...####.......",
        "...###........",
        "...##.........",
        "...#..........",
    ],
    143: [  # open: pointing down
        "#########",
        ".#######.",
        "..#####..",
        "...###...",
        "....#....",
    ],
    158: [  # the clone source: a stamp
        "....######....",
        "....#rrrr#....",
        ".....#rr#.....",
        ".....#rr#.....",
        "..##########..",
        "..#rrrrrrrr#..",
        "..##########..",
        ".############.",
    ],
}


def list_icon(art):
    height, width = len(art), max(len(row) for row in art)
    out = [struct.pack(">4h", 0, 0, height, width)]
    for row in art:
        for ch in row.ljust(width, "."):
            if ch == ".":
                out.append(struct.pack(">I", 0xFF000000))
            else:
                out.append(struct.pack(">I", LIST_ICON_COLOURS[ch]))
    return b"".join(out)


SLIDER_PICTURES = {
    800: [  # the brush size
        "..........",
        "......###.",
        ".....#####",
        "..#..#####",
        ".###.#####",
        "..#..#####",
        "......###.",
        "..........",
    ],
    802: [  # the randomizer's amount: a dot fading into a scatter
        "..........",
        "........#.",
        ".....#....",
        "..##....#.",
        ".####.#...",
        ".####...#.",
        "..##..#...",
        "........#.",
        "..........",
    ],
    801: [  # the zoom
        "..###.....",
        ".#...#....",
        "#.....#...",
        "#.....#...",
        "#.....#...",
        ".#...#....",
        "..#####...",
        "......###.",
        ".......###",
        "........#.",
    ],
}


def slider_picture_resources():
    return [(b"PIKT", rid, list_icon(art)) for rid, art in sorted(SLIDER_PICTURES.items())]


# The Brush Creator's button icons, drawn in the list icons' colours ("."
# transparent): 803 the randomizer's re-roll (a die), 804 the transposer's
# blend (swatches passing from red to blue down a column).
BUTTON_ICONS = {
    803: [
        "....................",
        "..################..",
        ".#wwwwwwwwwwwwwwww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#ww##wwwwwwww##ww#.",
        ".#ww##wwwwwwww##ww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#wwwwwww##wwwwwww#.",
        ".#wwwwwww##wwwwwww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#ww##wwwwwwww##ww#.",
        ".#ww##wwwwwwww##ww#.",
        ".#wwwwwwwwwwwwwwww#.",
        ".#wwwwwwwwwwwwwwwwg#",
        "..################g#",
        "...gggggggggggggggg.",
        "....................",
        "....................",
    ],
    804: [
        "....................",
        "..######............",
        "..#rrrr#............",
        "..#rrrr#.....#......",
        "..######.....#......",
        ".............#......",
        "..######.....#......",
        "..#pppp#.....#......",
        "..#pppp#.....#......",
        "..######.....#......",
        ".............#......",
        "..######.....#......",
        "..#cccc#...#####....",
        "..#cccc#....###.....",
        "..######.....#......",
        "....................",
        "..######............",
        "..#bbbb#............",
        "..#bbbb#............",
        "..######............",
    ],
}


def colour_icon(art):
    """A 'cicn': an 8-bit indexed pixel map header, the mask and one-bit
    bitmap headers, the icon data handle (all addresses 0), the mask bits,
    the bitmap bits (the mask again), the colour table and the pixels."""
    height, width = len(art), max(len(row) for row in art)
    rows = [row.ljust(width, ".") for row in art]
    chars = sorted({ch for row in rows for ch in row if ch != "."})
    index = {ch: i + 1 for i, ch in enumerate(chars)}
    bit_row_bytes = ((width + 15) // 16) * 2
    pix_row_bytes = ((width + 1) // 2) * 2
    bounds = struct.pack(">4h", 0, 0, height, width)
    out = [struct.pack(">IH", 0, 0x8000 | pix_row_bytes), bounds,
           struct.pack(">hhIIIhhhhIII", 0, 0, 0, 0x00480000, 0x00480000, 0, 8, 1, 8, 0, 0, 0)]
    for _ in range(2):
        out.append(struct.pack(">IH", 0, bit_row_bytes) + bounds)
    out.append(struct.pack(">I", 0))
    mask = []
    for row in rows:
        bits = bytearray(bit_row_bytes)
        for x, ch in enumerate(row):
            if ch != ".":
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(bits))
    out += mask + mask
    out.append(struct.pack(">IHH", 0, 0, len(chars)))
    out.append(struct.pack(">4H", 0, 0xFFFF, 0xFFFF, 0xFFFF))
    for ch in chars:
        c = LIST_ICON_COLOURS[ch]
        out.append(struct.pack(">4H", index[ch], ((c >> 16) & 0xFF) * 0x101,
                               ((c >> 8) & 0xFF) * 0x101, (c & 0xFF) * 0x101))
    for row in rows:
        pixels = bytes(index.get(ch, 0) for ch in row)
        out.append(pixels.ljust(pix_row_bytes, b"\0"))
    return b"".join(out)


def button_icon_resources():
    return [(b"cicn", rid, colour_icon(art)) for rid, art in sorted(BUTTON_ICONS.items())]


# Each preview stroke: id -> (points, half width, half height) in pixels.
PREVIEW_STROKES = {1: (90, 62.0, 11.0), 2: (90, 62.0, 11.0), 3: (240, 118.0, 26.0),
                   4: (120, 58.0, 6.0)}


def preview_stroke(count, half_width, half_height):
    """One S-curve left to right about the centre: a sine's full period,
    the points evenly spaced in x, 2 ticks apart; the pressure ramps from
    0.3 to full over the first fifth and back to 0.4 over the last."""
    out = [struct.pack(">h", count)]
    for i in range(count):
        t = i / (count - 1)
        x = (2 * t - 1) * half_width
        y = -math.sin(2 * math.pi * t) * half_height
        if t < 0.2:
            pressure = 0.3 + 0.7 * t / 0.2
        elif t > 0.8:
            pressure = 1.0 - 0.6 * (t - 0.8) / 0.2
        else:
            pressure = 1.0
        fixed = lambda v: int(round(v * 65536))
        out.append(struct.pack(">8i", fixed(x), fixed(y), 2 * i, fixed(pressure), 0, 0, 0, 0))
    return b"".join(out)


def preview_stroke_resources():
    return [(b"STRK", rid, preview_stroke(*shape)) for rid, shape in sorted(PREVIEW_STROKES.items())]


# The workspace dialog's New and Delete buttons: 'PIKT' 790 a plus, 791 a
# minus, 16 x 16, in the list icons' layout.
WORKSPACE_BUTTON_ICONS = {
    790: ["................",
          "................",
          "................",
          "......####......",
          "......#gg#......",
          "......#gg#......",
          "...####gg####...",
          "...#gggggggg#...",
          "...#gggggggg#...",
          "...####gg####...",
          "......#gg#......",
          "......#gg#......",
          "......####......",
          "................",
          "................",
          "................"],
    791: ["................",
          "................",
          "................",
          "................",
          "................",
          "................",
          "...##########...",
          "...#gggggggg#...",
          "...#gggggggg#...",
          "...##########...",
          "................",
          "................",
          "................",
          "................",
          "................",
          "................"],
}


def workspace_button_icon_resources():
    return [(b"PIKT", rid, list_icon(art)) for rid, art in sorted(WORKSPACE_BUTTON_ICONS.items())]


def no_preview_picture():
    """The workspace dialog's preview with nothing to show, 'PNG ' 803
    (48 x 40): a grey framed picture of a hill under a sun on white."""
    width, height = 48, 40
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            colour = (255, 255, 255)
            inside = 4 <= x < width - 4 and 4 <= y < height - 4
            if inside:
                colour = (236, 236, 236)
                if (x - 34) ** 2 + (y - 13) ** 2 <= 16:
                    colour = (200, 200, 200)
                hill = height - 4 - 14 * math.exp(-((x - 18) / 10.0) ** 2)
                if y >= hill:
                    colour = (176, 176, 176)
            if (x in (4, width - 5) and 4 <= y < height - 4) or \
               (y in (4, height - 5) and 4 <= x < width - 4):
                colour = (128, 128, 128)
            row.append(colour)
        rows.append(row)
    return [(b"PNG ", 803, png_bytes(width, height, rows))]


def list_icon_resources():
    return [(b"PIKT", rid, list_icon(art)) for rid, art in sorted(LIST_ICONS.items())]


def pop_art_screen_resources():
    """Pop Art Fill's halftone screen, 'QZPG' 1 in the paper grain's layout:
    a 22-byte header (kind 2, columns, rows, the values' offset at 18), then
    the values. A round dot on a 16-pixel cell, darkest at its centre, the
    cells lying on a square grid so the screen tiles without a seam."""
    size = 16
    values = bytearray()
    for y in range(size):
        for x in range(size):
            c = (math.cos(2 * math.pi * (x + 0.5) / size) +
                 math.cos(2 * math.pi * (y + 0.5) / size)) / 2
            values.append(max(0, min(255, int(round(127.5 - 127.5 * c)))))
    header = struct.pack(">hhhhhiii", 2, size, size, 0, 0, 0, 0, 22)
    return [(b"QZPG", 1, header + bytes(values))]


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG of rows of (r, g, b) tuples."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def lighting_sample_picture():
    """Apply Lighting's sample picture, 'PNG ' 128 (64 x 64): a still life of
    a red ball, a green block and a blue cone on a chequered table under a
    pale wall, the scene every light preset's thumbnail shows lit."""
    size = 64
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if y < 40:
                c = (214 - y, 206 - y // 2, 180 + y // 2)
            else:
                c = (196, 160, 112) if ((x // 8) + (y // 6)) % 2 == 0 else (150, 110, 70)
            if (x - 20) ** 2 + (y - 36) ** 2 <= 11 ** 2:
                shade = max(0.45, 1.0 - ((x - 16) ** 2 + (y - 31) ** 2) / 300.0)
                c = (int(220 * shade), int(40 * shade), int(36 * shade))
            if 36 <= x < 52 and 28 <= y < 46:
                c = (64, 150, 72) if x < 46 else (40, 104, 48)
            if 44 <= y < 58 and abs(x - 50) <= (y - 44) // 2 + 1:
                c = (52, 84, 200) if x < 50 else (36, 58, 150)
            row.append(c)
        rows.append(row)
    return [(b"PNG ", 128, png_bytes(size, size, rows))]


def marbling_pattern_resources():
    """The marching lines of Apply Marbling's preview: 'PAT#' 2 and 3 for a
    vertical rake pulling either way, 4 and 5 for a horizontal one, each
    eight 8 x 8 frames of a dash four pixels long that moves one pixel a
    frame along the rake (down or right, then up or left)."""
    out = []
    for rid, vertical, forward in ((2, True, True), (3, True, False), (4, False, True),
                                   (5, False, False)):
        frames = b""
        for k in range(8):
            step = k if forward else -k
            if vertical:
                frames += bytes(0xFF if ((y - step) & 7) < 4 else 0x00 for y in range(8))
            else:
                dash = 0
                for x in range(8):
                    if ((x - step) & 7) < 4:
                        dash |= 0x80 >> x
                frames += bytes([dash] * 8)
        out.append((b"PAT#", rid, struct.pack(">h", 8) + frames))
    return out


def new_picture_resources():
    return [(b"NEWP", 0, struct.pack(">iihhihI", 0, 0, 0, 0, 0, 0, 0x00FFFFFF))]


def postscript_resources(root):
    """The headed texts of resources/ps/fragments.ps."""
    path = os.path.join(root, "resources", "ps", "fragments.ps")
    tables = {}
    others = []
    heading = None
    lines = []

    def flush():
        if heading is None:
            return
        plain = heading[-1] == "plain"
        text = "\r".join(lines) + ("" if plain else "\r")
        data = text.encode("mac_roman")
        if heading[0] == "STR#":
            if len(data) > 255:
                raise SystemExit("fragments.ps: %s is longer than 255 bytes" % " ".join(heading))
            tables.setdefault(int(heading[1]), {})[int(heading[2])] = data
        else:
            others.append((heading[0].encode("ascii"), int(heading[1]), data))

    with open(path, encoding="ascii") as f:
        for raw in f.read().split("\n"):
            if heading is None and raw.startswith("%"):
                continue
            if raw.startswith("@ "):
                flush()
                heading = raw[2:].split()
                lines = []
            elif raw == "":
                flush()
                heading = None
                lines = []
            elif heading is not None:
                lines.append(raw)
    flush()
    out = []
    for table in sorted(tables):
        entries = tables[table]
        count = max(entries)
        payload = struct.pack(">H", count)
        for i in range(1, count + 1):
            data = entries.get(i, b"")
            payload += struct.pack(">B", len(data)) + data
        out.append((b"STR#", table, payload))
    return out + others


def string_table_resource(table, entries):
    """A 'STR#': a 16-bit count, then the entries 1 to count as
    length-prefixed Mac Roman texts (a missing entry is empty)."""
    count = max(entries)
    payload = struct.pack(">H", count)
    for i in range(1, count + 1):
        data = entries.get(i, "").encode("mac_roman")
        if len(data) > 255:
            raise SystemExit(f"StringData.xml: {table}_{i} is longer than 255 bytes")
        payload += struct.pack(">B", len(data)) + data
    return (b"STR#", table, payload)


def substitution_tables(root):
    """The 'STR#' tables 17000-17999 from the numbered strings of
    resources/StringData.xml."""
    tables = {}
    tree = ET.parse(os.path.join(root, "resources", "StringData.xml"))
    for category in tree.getroot().iter("category"):
        if category.get("key") != "Str#":
            continue
        for entry in category.iter("string"):
            table, _, index = entry.get("key", "").partition("_")
            if table.isdigit() and index.isdigit() and 17000 <= int(table) <= 17999:
                tables.setdefault(int(table), {})[int(index)] = entry.get("value", "")
    return [string_table_resource(t, tables[t]) for t in sorted(tables)]


def alert_resources():
    alerts = [
        (6, ["OK"], 0),                       # numbered messages
        (95, ["Replace", "Cancel"], 0),       # a look of that name
        (131, ["Replace", "Cancel"], 0),      # replace a portfolio item
        (143, ["Delete", "Cancel"], 0),       # delete all guides
        (146, ["Overwrite", "Save As"], 0),   # iterative save over a file
        (217, ["Replace", "Cancel"], 0),      # a saved layout of that name
        (501, ["Done", "Cancel"], 0),         # the edited look text is ready
        (538, ["Replace", "Cancel"], 0),      # a named preset of that name
        (626, ["Open", "Cancel"], 0),         # open the default looks library
        # The alerts whose callers set parameter 0 to their text.
        (8, ["Replace", "Cancel"], 0),        # a category icon of that name
        (28, ["Replace", "Cancel"], 0),       # a variant of that name
        (529, ["OK", "Cancel"], 0),           # the variant becomes the default; delete a stroke
    ]
    # The alerts that carry their own text ("^0" to "^3": the numbers or
    # names the caller sets).
    own = [
        (3, ["Build", "Not Now"],
         "The brush has changed since it was last built. Build it now?"),
        (25, ["Replace", "Cancel"],
         "The selection library holds a selection of that name already. Replace it?"),
        (31, ["Delete", "Cancel"],
         "Delete the variant '^1' of the category '^2'? ^3"),
        (81, ["Turn Off", "Cancel"],
         "Tracing paper is on. Turn it off and apply Brightness/Contrast?"),
        (83, ["Replace", "Cancel"], "A script of that name exists already. Replace it?"),
        (85, ["Restore", "Cancel"],
         "Put every variant back to the settings it was installed with?"),
        (109, ["OK"],
         "Tile memory: ^0 tiles in all, ^1 of them in use and ^2 free; the limit is ^3 K."),
        (110, ["Skip", "Stop"],
         "This brush clones, but no clone source is set. Skip the stroke, or stop the script?"),
        (129, ["OK"], "The script could not be read: error ^0 on line ^1."),
        (136, ["Load", "Cancel"],
         "The image hose has no nozzle to paint with. Load a nozzle file now?"),
        (140, ["OK"], "The rectangle must lie inside the picture."),
        (319, ["Replace", "Cancel"], "A stroke of that name exists already. Replace it?"),
        (584, ["OK"],
         "The file has more extra channels than can be opened; only the first is kept."),
        # Restoring a default art-material library (looks, gradients,
        # papers, weaves).
        (322, ["Restore", "Cancel"],
         "Open the default library in place of the library open now? The open library's "
         "file is kept."),
    ]
    # The drop shadow dialog's fields outside their ranges.
    own += [
        (327, ["OK"], "The opacity must be a whole number from 0 to 100."),
        (328, ["OK"], "The radius must be a number from 0 to 100."),
        (329, ["OK"], "The thinness must be a whole number from 1 to 100."),
    ]
    # Clearing every tile of a mosaic (2 clears them).
    own += [
        (302, ["Keep Tiles", "Clear"], "Remove every tile of the mosaic? The canvas becomes grout."),
    ]
    # The shortcut editor's two cautions (button 1 goes ahead).
    own += [
        (229, ["Revert", "Cancel"],
         "Put the shortcuts of this set back as they were last saved?"),
        (230, ["Use Factory", "Cancel"],
         "Replace every shortcut of this set by the factory shortcuts?"),
    ]
    # Adding a paper under a name the paper library holds already (2
    # keeps the old paper).
    own += [
        (97, ["Replace", "Cancel"], "The paper library holds a paper of that name already. Replace it?"),
    ]
    # A weave expression that does not evaluate: ^0 names the field, ^1
    # what is wrong with it.
    own += [
        (128, ["OK"], "^0: ^1"),
    ]
    # Adding the current pattern to the user's library: a name longer than a
    # library item's 31 characters, and a name the library holds already.
    own += [
        (335, ["OK"], "The name is too long: a name has at most 31 characters."),
        (134, ["Replace", "Cancel"],
         "The pattern library holds a pattern of that name already. Replace it?"),
    ]
    # Saving or capturing a gradient, and saving a weave, under a name the
    # library holds already (2 keeps the old item).
    own += [
        (174, ["Replace", "Cancel"],
         "The gradient library holds a gradient of that name already. Replace it?"),
        (190, ["Replace", "Cancel"],
         "The weave library holds a weave of that name already. Replace it?"),
    ]
    # The preset control refuses a name its list holds already.
    own += [
        (604, ["OK"], "A preset of that name exists already. Choose another name."),
    ]
    # The colour set's caution before deleting a colour. Caution 545 comes
    # before a colour set or the paper library with changes is replaced: 1
    # replaces it, 2 keeps it, 3 adds to it first (the file's colours to the
    # set, the papers moved out with the Mover); ^0 says why, ^1 names it.
    own += [
        (183, ["Delete", "Cancel"], "Delete the selected color from the color set?"),
        (545, ["Replace", "Cancel", "Add..."],
         "^0 Replace \"^1\" with the file, or add to it first?"),
    ]
    # Saving a layered file while a selection exists: the selection is not
    # kept in it (2 cancels the save).
    own += [
        (209, ["Save", "Cancel"],
         "The selection is not kept in this file format. Save the file anyway?"),
    ]
    # Serigraphy: applying a spot colour applied already (1 applies
    # nothing), and OK over changes not applied yet (1 applies them, 2
    # goes back to the dialog, 3 closes without them).
    own += [
        (531, ["Don't Apply", "Apply"],
         "That spot color has been applied already. Apply it again?"),
        (537, ["Apply", "Cancel", "Don't Apply"],
         "The last changes have not been applied. Apply them before closing?"),
    ]
    # Tonebridge: saving a preset under a name the settings hold already (2
    # keeps the old preset).
    own += [
        (188, ["Replace", "Cancel"],
         "A Tonebridge preset of that name exists already. Replace it?"),
    ]
    # Apply Lighting's light presets and library, and Apply Marbling's
    # recipes (2 keeps what is there).
    own += [
        (89, ["Replace", "Cancel"],
         "The light library holds a preset of that name already. Replace it?"),
        (312, ["OK"], "The light library could not be opened."),
        (202, ["Replace", "Cancel"], "A marbling recipe of that name exists already. Replace it?"),
    ]
    # Customize Workspace's Delete: 1 deletes the workspace ^0 and its folder.
    own += [
        (500, ["Delete", "Cancel"],
         "Delete the workspace \u201c^0\u201d and everything in it? This cannot be undone."),
        (206, ["Delete", "Cancel"], "Delete the marbling recipe \u201c^0\u201d?"),
    ]
    # The Layers card's brush caution: the current brush does not show on
    # the current layer as the layer is composited.
    own += [
        (225, ["OK"],
         "This brush paints as dyes do, darkening what lies under it. Set the layer's composite "
         "method to Dye Absorption for its strokes to show as they should."),
        (226, ["OK"],
         "This brush covers what lies under it. Set the layer's composite method to Normal for "
         "its strokes to show as they should."),
    ]
    out = []
    for rid, buttons, stages in alerts:
        out.append((b"ALRT", rid, alert((0, 0, 124, 360), rid, stages)))
        out.append((b"DITL", rid, item_list(message_alert(buttons))))
    for rid, buttons, text in own:
        out.append((b"ALRT", rid, alert((0, 0, 124, 360), rid, 0)))
        out.append((b"DITL", rid, item_list(message_alert(buttons, text=text))))
    return out


EDIT_TEXT, CHECK_BOX, RADIO_BUTTON, USER_ITEM = 16, 5, 6, 0
MOVABLE_MODAL = 5


def dialog_template(rect, items, title):
    data = title.encode("mac_roman")
    out = struct.pack(">hhhhhBBBBIh", *rect, MOVABLE_MODAL, 1, 0, 0, 0, 0, items)
    out += bytes([len(data)]) + data
    if len(data) % 2 == 0:
        out += b"\0"
    return out


def dialog_resources():
    """The modal dialogs whose layout the application reads by number."""
    # The question before a layer that draws itself becomes pixels: OK,
    # Cancel, the text (which the application may replace with one naming
    # the layer) and the check box that stops the question for the session.
    convert_layer_items = [
        (BUTTON, (100, 268, 120, 348), "OK"),
        (BUTTON, (100, 176, 120, 256), "Cancel"),
        (STATIC_TEXT, (16, 16, 64, 348),
         "The layer will be converted to an image layer for this operation."),
        (CHECK_BOX, (72, 16, 90, 348), "Don\u2019t ask again"),
    ]
    name_items = [
        (BUTTON, (84, 228, 104, 308), "Save"),
        (BUTTON, (84, 136, 104, 216), "Cancel"),
        (EDIT_TEXT, (44, 16, 60, 308), ""),
        (STATIC_TEXT, (16, 16, 36, 308), "Save the settings as a preset named:"),
    ]
    # The library file dialog's custom area: its two buttons, the first
    # making a new library of the kind, the second opening the web page.
    library_area = [
        (BUTTON, (0, 0, 20, 120), "New Library..."),
        (BUTTON, (28, 0, 48, 120), "More Online..."),
    ]
    # The scale a nozzle is checked out at: 1 OK, 2 Cancel, 3 the percent.
    checkout_items = [
        (BUTTON, (84, 228, 104, 308), "OK"),
        (BUTTON, (84, 136, 104, 216), "Cancel"),
        (EDIT_TEXT, (44, 16, 60, 96), ""),
        (STATIC_TEXT, (16, 16, 36, 308), "Check the nozzle out at this scale (percent):"),
    ]
    # The name the current pattern is added to the user's library under:
    # 1 OK, 2 Cancel, 3 the name, 4 the label (string 525 of table 1).
    add_items = [
        (BUTTON, (84, 228, 104, 308), "OK"),
        (BUTTON, (84, 136, 104, 216), "Cancel"),
        (EDIT_TEXT, (44, 16, 60, 308), ""),
        (STATIC_TEXT, (16, 16, 36, 308), ""),
    ]
    # The name the current nozzle is added to the user's library under:
    # 1 OK, 2 Cancel, 3 the name.
    add_nozzle_items = add_items[:3] + [
        (STATIC_TEXT, (16, 16, 36, 308), "Add the nozzle to the library as:"),
    ]
    # A movie's options: the frames shown (radios 3-6, 2 to 5 frames) and,
    # for a new movie only, how each frame is stored (radios 7-10, depth
    # codes 1 to 4).
    shown = [(RADIO_BUTTON, (40 + 22 * i, 24, 58 + 22 * i, 180), f"{i + 2} frames")
             for i in range(4)]
    depths = [(RADIO_BUTTON, (40 + 22 * i, 200, 58 + 22 * i, 400), text)
              for i, text in enumerate(["Millions of colours", "Thousands of colours",
                                        "256 colours", "256 greys"])]
    new_movie_items = ([(BUTTON, (148, 328, 168, 408), "OK"),
                        (BUTTON, (148, 236, 168, 316), "Cancel")] + shown + depths +
                       [(STATIC_TEXT, (16, 24, 34, 180), "Frames shown:"),
                        (STATIC_TEXT, (16, 200, 34, 400), "Store each frame as:")])
    open_movie_items = ([(BUTTON, (148, 128, 168, 208), "OK"),
                         (BUTTON, (148, 36, 168, 116), "Cancel")] + shown +
                        [(STATIC_TEXT, (16, 24, 34, 180), "Frames shown:")])
    # The name a gradient is captured or saved under, and a weave saved
    # under: 1 OK, 2 Cancel, 3 the name.
    gradient_name_items = [
        (BUTTON, (84, 228, 104, 308), "OK"),
        (BUTTON, (84, 136, 104, 216), "Cancel"),
        (EDIT_TEXT, (44, 16, 60, 308), ""),
        (STATIC_TEXT, (16, 16, 36, 308), "Name the gradient:"),
    ]
    weave_name_items = gradient_name_items[:3] + [
        (STATIC_TEXT, (16, 16, 36, 308), "Save the weave as:")]
    # The weave: 3, 5, 7 and 9 the warp threading, weft treadling, warp
    # colours and weft colours, each followed by its expanded length; 11 and
    # 12 copy the warp's texts to the weft; 13 the tie-up grid.
    weave_items = [(BUTTON, (388, 408, 408, 488), "OK"),
                   (BUTTON, (388, 316, 408, 396), "Cancel")]
    for row, label in enumerate(["Warp threading", "Weft treadling", "Warp colors",
                                 "Weft colors"]):
        top = 16 + 44 * row
        weave_items += [(EDIT_TEXT, (top + 18, 16, top + 34, 256), ""),
                        (STATIC_TEXT, (top + 18, 264, top + 34, 320), "")]
    weave_items += [(BUTTON, (196, 16, 216, 160), "Threading = Treadling"),
                    (BUTTON, (196, 172, 216, 316), "Warp = Weft Colors"),
                    (USER_ITEM, (232, 16, 376, 168), "")]
    # The gradient editor: 3 the bar (drawn by the editor), 4 the ease
    # slider, 5 and 6 the blend pop-up's label and the pop-up (menu 176),
    # 7 the linear box.
    editor_items = [(BUTTON, (132, 192, 152, 272), "OK"),
                    (BUTTON, (132, 100, 152, 180), "Cancel"),
                    (USER_ITEM, (16, 16, 64, 216), ""),
                    (EDIT_TEXT, (76, 60, 92, 120), ""),
                    (STATIC_TEXT, (100, 16, 116, 60), "Blend:"),
                    (USER_ITEM, (100, 64, 118, 200), ""),
                    (CHECK_BOX, (76, 150, 94, 272), "Linear")]
    # Express in Image: 3 the preview, 4 the bias.
    express_items = [(BUTTON, (260, 208, 280, 288), "OK"),
                     (BUTTON, (260, 116, 280, 196), "Cancel"),
                     (USER_ITEM, (16, 16, 216, 288), ""),
                     (EDIT_TEXT, (228, 100, 244, 160), "")]
    # Capturing a paper: 1 OK, 2 Cancel, 3 the name, 4 the crossfade slider
    # (a user item), 5 the name's label.
    paper_capture_items = [
        (BUTTON, (100, 228, 120, 308), "OK"),
        (BUTTON, (100, 136, 120, 216), "Cancel"),
        (EDIT_TEXT, (36, 16, 52, 308), ""),
        (USER_ITEM, (64, 100, 84, 308), ""),
        (STATIC_TEXT, (12, 16, 30, 308), "Save the captured paper as:"),
        (STATIC_TEXT, (64, 16, 84, 96), "Crossfade"),
    ]
    # Make Paper: 1 OK, 2 Cancel, 3 the name, 4 the spacing and 5 the angle
    # sliders, 6 the name's label, 7 the spot function pop-up (menu 97), 8
    # the tiled preview, 9 and 10 the sliders' labels.
    make_paper_items = [
        (BUTTON, (236, 328, 256, 408), "OK"),
        (BUTTON, (236, 236, 256, 316), "Cancel"),
        (EDIT_TEXT, (36, 16, 52, 240), ""),
        (USER_ITEM, (64, 84, 84, 240), ""),
        (USER_ITEM, (92, 84, 112, 240), ""),
        (STATIC_TEXT, (12, 16, 30, 240), "Name of the new paper:"),
        (USER_ITEM, (124, 84, 144, 240), ""),
        (USER_ITEM, (36, 256, 216, 408), ""),
        (STATIC_TEXT, (64, 16, 84, 80), "Spacing"),
        (STATIC_TEXT, (92, 16, 112, 80), "Angle"),
    ]
    # The palette preview: OK, then the area the mapped picture is drawn in.
    preview_items = [(BUTTON, (332, 328, 352, 408), "OK"),
                     (USER_ITEM, (16, 16, 316, 408), "")]
    # Capture Pattern: 1 OK, 2 Cancel, 3 the tiled preview, radios 4-6 the
    # pattern types 1-3, 7 the offset slider, 8 the name, 9 its label.
    capture_items = [
        (BUTTON, (236, 328, 256, 408), "OK"),
        (BUTTON, (236, 236, 256, 316), "Cancel"),
        (USER_ITEM, (16, 16, 208, 208), ""),
        (RADIO_BUTTON, (16, 228, 34, 408), "Rectangular tiles"),
        (RADIO_BUTTON, (40, 228, 58, 408), "Shifted rows (brick)"),
        (RADIO_BUTTON, (64, 228, 82, 408), "Shifted columns (drop)"),
        (USER_ITEM, (96, 228, 112, 408), ""),
        (EDIT_TEXT, (176, 228, 192, 408), ""),
        (STATIC_TEXT, (152, 228, 170, 408), "Pattern name:"),
    ]
    # A nozzle's grid: 1 OK, 2 Cancel, 3-8 the item width and height, the
    # ranks and the items of ranks 1-3, 9 the heading, 10-20 the labels
    # (10 and 12 of item 3, 11 and 13 of item 4, 14 of 5, 15 and 16 of 6,
    # 17 and 18 of 7, 19 and 20 of 8).
    def row(top):
        return (top, 136, top + 16, 196)
    grid_items = [
        (BUTTON, (196, 228, 216, 308), "OK"),
        (BUTTON, (196, 136, 216, 216), "Cancel"),
        (EDIT_TEXT, row(36), ""),
        (EDIT_TEXT, row(60), ""),
        (EDIT_TEXT, row(84), ""),
        (EDIT_TEXT, row(108), ""),
        (EDIT_TEXT, row(132), ""),
        (EDIT_TEXT, row(156), ""),
        (STATIC_TEXT, (8, 16, 26, 308), "How are the nozzle's items laid out?"),
        (STATIC_TEXT, (36, 16, 52, 130), "Item width:"),
        (STATIC_TEXT, (60, 16, 76, 130), "Item height:"),
        (STATIC_TEXT, (36, 204, 52, 308), "pixels"),
        (STATIC_TEXT, (60, 204, 76, 308), "pixels"),
        (STATIC_TEXT, (84, 16, 100, 130), "Ranks (1 to 3):"),
        (STATIC_TEXT, (108, 16, 124, 130), "Rank 1:"),
        (STATIC_TEXT, (108, 204, 124, 308), "items"),
        (STATIC_TEXT, (132, 16, 148, 130), "Rank 2:"),
        (STATIC_TEXT, (132, 204, 148, 308), "items"),
        (STATIC_TEXT, (156, 16, 172, 130), "Rank 3:"),
        (STATIC_TEXT, (156, 204, 172, 308), "items"),
    ]
    # The GIF options (194): 1 OK, 2 Cancel, 3 the preview, radios 4-11 the
    # colours (4 to 256, then the colour set), 12-13 nearest or dithered,
    # 14 transparency, radios 15-16 its colour, 17 the threshold slider,
    # 18 interlace, 19-21 the image maps; 22-31, 37 and 38 the animation's
    # delay, disposal (radios 25-28) and loop (29, the count 30), shown for
    # an animation only; 32-36 the other groups' labels.
    colours = [(RADIO_BUTTON, (36 + 20 * i, 312, 54 + 20 * i, 460), text)
               for i, text in enumerate(["4 colours", "8 colours", "16 colours", "32 colours",
                                         "64 colours", "128 colours", "256 colours",
                                         "Color set"])]
    disposal = [(RADIO_BUTTON, (340 + 20 * i, 300, 358 + 20 * i, 460), text)
                for i, text in enumerate(["Unspecified", "Leave in place",
                                          "Restore background", "Restore previous"])]
    gif_items = ([(BUTTON, (424, 548, 444, 628), "OK"),
                  (BUTTON, (424, 456, 444, 536), "Cancel"),
                  (USER_ITEM, (16, 16, 296, 296), "")] + colours +
                 [(RADIO_BUTTON, (36, 470, 54, 628), "Nearest colour"),
                  (RADIO_BUTTON, (56, 470, 74, 628), "Dither"),
                  (CHECK_BOX, (106, 470, 124, 628), "Transparency"),
                  (RADIO_BUTTON, (126, 470, 144, 628), "Grey"),
                  (RADIO_BUTTON, (146, 470, 164, 628), "Background colour"),
                  (USER_ITEM, (196, 312, 218, 628), ""),
                  (CHECK_BOX, (252, 312, 270, 460), "Interlaced"),
                  (CHECK_BOX, (252, 470, 270, 628), "NCSA map"),
                  (CHECK_BOX, (272, 470, 290, 628), "CERN map"),
                  (CHECK_BOX, (292, 470, 310, 628), "Client-side map"),
                  (STATIC_TEXT, (340, 16, 358, 140), "Delay (1/100 s):"),
                  (EDIT_TEXT, (340, 144, 358, 200), ""),
                  (STATIC_TEXT, (340, 216, 358, 296), "Disposal:")] + disposal +
                 [(CHECK_BOX, (340, 470, 358, 530), "Loop"),
                  (EDIT_TEXT, (340, 534, 358, 584), ""),
                  (STATIC_TEXT, (340, 588, 358, 628), "times"),
                  (STATIC_TEXT, (16, 312, 34, 460), "Colours:"),
                  (STATIC_TEXT, (86, 470, 104, 628), "Transparent colour:"),
                  (STATIC_TEXT, (232, 312, 250, 460), "Options:"),
                  (STATIC_TEXT, (16, 470, 34, 628), "Palette:"),
                  (STATIC_TEXT, (232, 470, 250, 628), "Image maps:"),
                  (STATIC_TEXT, (316, 16, 334, 296), "Animation:"),
                  (STATIC_TEXT, (364, 470, 382, 628), "0 loops for ever")])
    # The JPEG options (196): 1 OK, 2 Cancel, radios 3-6 the quality
    # presets (1.0, 0.8, 0.65, 0.25), 7 and 8 the quality and smoothing
    # sliders, 9 progressive, 10-12 the image maps, 13 and 14 labels, 15 the
    # preview.
    presets = [(RADIO_BUTTON, (36 + 20 * i, 312, 54 + 20 * i, 544), text)
               for i, text in enumerate(["Excellent", "High", "Good", "Fair"])]
    jpeg_items = ([(BUTTON, (304, 464, 324, 544), "OK"),
                   (BUTTON, (304, 372, 324, 452), "Cancel")] + presets +
                  [(USER_ITEM, (124, 312, 146, 544), ""),
                   (USER_ITEM, (152, 312, 174, 544), ""),
                   (CHECK_BOX, (184, 312, 202, 544), "Progressive"),
                   (CHECK_BOX, (232, 312, 250, 544), "NCSA map"),
                   (CHECK_BOX, (252, 312, 270, 544), "CERN map"),
                   (CHECK_BOX, (272, 312, 290, 544), "Client-side map"),
                   (STATIC_TEXT, (16, 312, 34, 544), "Quality:"),
                   (STATIC_TEXT, (212, 312, 230, 544), "Image maps:"),
                   (USER_ITEM, (16, 16, 296, 296), "")])
    # The EPS options (79): 1 OK, 2 Cancel, 3 ASCII hexadecimal data, 4, 5
    # and 7 flags shown as stored, 6 the mask over white (off), 8 and 10
    # labels, 9 the preview's kind (shown, not used), radios 11-13 the
    # composite none, grey or colour.
    eps_items = [(BUTTON, (196, 328, 216, 408), "OK"),
                 (BUTTON, (196, 236, 216, 316), "Cancel"),
                 (CHECK_BOX, (16, 16, 34, 408), "ASCII hexadecimal data"),
                 (CHECK_BOX, (40, 16, 58, 200), "Include halftone screens"),
                 (CHECK_BOX, (64, 16, 82, 200), "Include transfer function"),
                 (CHECK_BOX, (88, 16, 106, 200), "Mask over white"),
                 (CHECK_BOX, (112, 16, 130, 200), "Encapsulate plates"),
                 (STATIC_TEXT, (40, 216, 58, 408), "Preview:"),
                 (STATIC_TEXT, (64, 216, 82, 408), "Colour picture"),
                 (STATIC_TEXT, (100, 216, 118, 408), "Composite image:"),
                 (RADIO_BUTTON, (120, 216, 138, 408), "None"),
                 (RADIO_BUTTON, (140, 216, 158, 408), "Grey"),
                 (RADIO_BUTTON, (160, 216, 178, 408), "Colour")]
    # Make Fractal Pattern (64): 3 the preview, 4-8 the power, feature
    # size, softness, angle and thinness sliders, radios 9-13 the edges 128
    # to 2048, 14 the output pop-up's title and 15 the pop-up (menu 12).
    edges = [(RADIO_BUTTON, (176 + 20 * i, 372, 194 + 20 * i, 472), f"{128 << i} pixels")
             for i in range(5)]
    fractal_items = ([(BUTTON, (312, 452, 332, 532), "OK"),
                      (BUTTON, (312, 360, 332, 440), "Cancel"),
                      (USER_ITEM, (16, 16, 144, 144), "")] +
                     [(USER_ITEM, (16 + 28 * i, 160, 38 + 28 * i, 532), "") for i in range(5)] +
                     edges +
                     [(STATIC_TEXT, (176, 160, 194, 360), "Output:"),
                      (USER_ITEM, (200, 160, 220, 360), "")])
    # Growth (41): 3 the preview, 4-11 the sliders (length ratio, width
    # ratio, randomness, thickness, main branches, levels, spread, spread
    # ratio), 12 hard edges, 13 the tree style, 14-21 the sliders' labels.
    growth_labels = ["Length ratio", "Width ratio", "Randomness", "Thickness",
                     "Main branches", "Levels", "Spread", "Spread ratio"]
    growth_items = ([(BUTTON, (292, 452, 312, 532), "OK"),
                     (BUTTON, (292, 360, 312, 440), "Cancel"),
                     (USER_ITEM, (16, 16, 144, 144), "")] +
                    [(USER_ITEM, (16 + 28 * i, 256, 38 + 28 * i, 532), "") for i in range(8)] +
                    [(CHECK_BOX, (160, 16, 178, 144), "Hard edges"),
                     (CHECK_BOX, (184, 16, 202, 144), "Tree")] +
                    [(STATIC_TEXT, (18 + 28 * i, 160, 36 + 28 * i, 252), text)
                     for i, text in enumerate(growth_labels)])
    # The Mosaic dialog (301): 1 Done, 2-5 the sliders of the page shown, 6-9
    # the modes (lay, erase, recolour, select), 10 the grout swatch, 11 the
    # Options pop-up, 12 the swatch's label, 13 the slider page pop-up, 14
    # the tile count, 15 clone colour, 16 the recolour action pop-up, 17-20
    # the sliders' labels (the application names them by page).
    mosaic_items = ([(BUTTON, (268, 392, 288, 472), "Done")] +
                    [(USER_ITEM, (16 + 28 * i, 236, 38 + 28 * i, 472), "") for i in range(4)] +
                    [(USER_ITEM, (16 + 30 * i, 16, 42 + 30 * i, 104), "") for i in range(4)] +
                    [(USER_ITEM, (156, 64, 180, 104), ""),
                     (STATIC_TEXT, (132, 128, 150, 300), "Options"),
                     (STATIC_TEXT, (160, 8, 176, 62), "Grout"),
                     (STATIC_TEXT, (160, 128, 178, 300), "Page"),
                     (STATIC_TEXT, (192, 128, 210, 300), "Tiles:"),
                     (CHECK_BOX, (224, 16, 242, 200), "Clone Color"),
                     (STATIC_TEXT, (224, 236, 242, 472), "Current Color")] +
                    [(STATIC_TEXT, (18 + 28 * i, 128, 36 + 28 * i, 232), text)
                     for i, text in enumerate(["Width", "Length", "Pressure", "Grout"])])
    # Make Tessellation (306): 1 OK, 2 the number of points, 3 the display
    # pop-up's label, 4 the display pop-up (triangles, Voronoi cells,
    # centroid cells), 5 the actions pop-up. No Cancel: Escape presses 2.
    tessellation_items = [(BUTTON, (84, 228, 104, 308), "OK"),
                          (STATIC_TEXT, (16, 16, 34, 308), "0"),
                          (STATIC_TEXT, (44, 16, 62, 80), "Display:"),
                          (USER_ITEM, (42, 84, 62, 308), ""),
                          (USER_ITEM, (84, 16, 104, 200), "")]
    return [(b"DLOG", 79, dialog_template((0, 0, 232, 424), 79, "EPS Options")),
            (b"DLOG", 306, dialog_template((0, 0, 120, 324), 306, "Make Tessellation")),
            (b"DITL", 306, item_list(tessellation_items)),
            (b"DLOG", 41, dialog_template((0, 0, 328, 548), 41, "Growth")),
            (b"DLOG", 301, dialog_template((0, 0, 304, 488), 301, "Mosaic")),
            (b"DITL", 301, item_list(mosaic_items)),
            (b"DITL", 41, item_list(growth_items)),
            (b"DLOG", 64, dialog_template((0, 0, 348, 548), 64, "Make Fractal Pattern")),
            (b"DITL", 64, item_list(fractal_items)),
            (b"DITL", 79, item_list(eps_items)),
            (b"DLOG", 98, dialog_template((0, 0, 132, 320), 98, "Capture Paper")),
            (b"DITL", 98, item_list(paper_capture_items)),
            (b"DLOG", 108, dialog_template((0, 0, 268, 424), 108, "Make Paper")),
            (b"DITL", 108, item_list(make_paper_items)),
            (b"DLOG", 194, dialog_template((0, 0, 460, 644), 194, "GIF Options")),
            (b"DITL", 194, item_list(gif_items)),
            (b"DLOG", 196, dialog_template((0, 0, 340, 560), 196, "JPEG Options")),
            (b"DITL", 196, item_list(jpeg_items)),
            (b"DLOG", 126, dialog_template((0, 0, 116, 320), 126, "Add to Pattern Library")),
            (b"DLOG", 169, dialog_template((0, 0, 184, 424), 169, "New Movie")),
            (b"DITL", 169, item_list(new_movie_items)),
            (b"DLOG", 170, dialog_template((0, 0, 184, 224), 170, "Open Movie")),
            (b"DITL", 170, item_list(open_movie_items)),
            (b"DLOG", 195, dialog_template((0, 0, 368, 424), 195, "Palette Preview")),
            (b"DITL", 195, item_list(preview_items)),
            (b"DITL", 126, item_list(add_items)),
            (b"DLOG", 129, dialog_template((0, 0, 116, 320), 129, "Add to Nozzle Library")),
            (b"DITL", 129, item_list(add_nozzle_items)),
            (b"DLOG", 224, dialog_template((0, 0, 116, 320), 224, "Check Out Nozzle")),
            (b"DITL", 224, item_list(checkout_items)),
            (b"DLOG", 155, dialog_template((0, 0, 132, 360), 155, "Convert Layer")),
            (b"DITL", 155, item_list(convert_layer_items)),
            (b"DLOG", 539, dialog_template((0, 0, 116, 320), 539, "Save Preset")),
            (b"DITL", 539, item_list(name_items)),
            (b"DITL", 906, item_list(library_area)),
            (b"DLOG", 39, dialog_template((0, 0, 272, 424), 39, "Capture Pattern")),
            (b"DITL", 39, item_list(capture_items)),
            (b"DLOG", 160, dialog_template((0, 0, 232, 324), 160, "Define Nozzle")),
            (b"DITL", 160, item_list(grid_items)),
            (b"DLOG", 173, dialog_template((0, 0, 116, 320), 173, "Gradient Name")),
            (b"DITL", 173, item_list(gradient_name_items)),
            (b"DLOG", 5, dialog_template((0, 0, 116, 320), 5, "Save Weave")),
            (b"DITL", 5, item_list(weave_name_items)),
            (b"DLOG", 4, dialog_template((0, 0, 424, 504), 4, "Edit Weave")),
            (b"DITL", 4, item_list(weave_items)),
            (b"DLOG", 32, dialog_template((0, 0, 168, 288), 32, "Edit Gradient")),
            (b"DITL", 32, item_list(editor_items)),
            (b"DLOG", 38, dialog_template((0, 0, 296, 304), 38, "Express in Image")),
            (b"DITL", 38, item_list(express_items))] + workspace_dialog_resources()


def workspace_dialog_resources():
    """Customize Workspace (122): 1 Done, 2 Import, 3 Export, 4 the tree's
    group box, 5 the tree, 6 the item list (in a group box titled with its
    text), 7 the preview, 8 the selected item's name, 9 its label, 10 the
    workspace pop-up's label, 11 the pop-up, 12 New, 13 Delete. Import, the
    pop-up and the two icon buttons are user items the application draws.
    New Workspace (123): 1 OK, 2 Cancel, 3 the name, 4 the base pop-up, 5
    and 6 their labels."""
    customize = [
        (BUTTON, (384, 468, 404, 548), "Done"),
        (USER_ITEM, (384, 12, 404, 112), "Import\u2026"),
        (BUTTON, (384, 120, 404, 220), "Export\u2026"),
        (USER_ITEM, (44, 12, 372, 220), "Media"),
        (USER_ITEM, (62, 18, 366, 214), ""),
        (USER_ITEM, (44, 228, 244, 548), "Items"),
        (USER_ITEM, (252, 228, 372, 388), ""),
        (EDIT_TEXT, (276, 396, 292, 548), ""),
        (STATIC_TEXT, (254, 396, 270, 548), "Name:"),
        (STATIC_TEXT, (14, 12, 30, 104), "Workspace:"),
        (USER_ITEM, (10, 108, 32, 300), ""),
        (USER_ITEM, (10, 308, 32, 332), ""),
        (USER_ITEM, (10, 338, 32, 362), ""),
    ]
    new = [
        (BUTTON, (112, 228, 132, 308), "OK"),
        (BUTTON, (112, 136, 132, 216), "Cancel"),
        (EDIT_TEXT, (16, 100, 32, 308), ""),
        (USER_ITEM, (48, 100, 70, 308), ""),
        (STATIC_TEXT, (16, 16, 32, 96), "Name:"),
        (STATIC_TEXT, (50, 16, 66, 96), "Based on:"),
    ]
    return [(b"DLOG", 122, dialog_template((0, 0, 416, 560), 122, "Customize Workspace")),
            (b"DITL", 122, item_list(customize)),
            (b"DLOG", 123, dialog_template((0, 0, 144, 320), 123, "New Workspace")),
            (b"DITL", 123, item_list(new))]


def layer_attribute_dialog_resources():
    """The layer attributes dialogs: 128 any layer or group, 543 a
    watercolour layer (the same items), 542 a liquid-ink layer (with its
    two settings). Items: 1 OK, 2 Cancel, 3 the name, 4 top, 5 left, 6 the
    link text, 7 the image-map region box, 8-10 the region's shape, 11-14
    the labels of 3-6 (the application sets 14's text), 15 the shape's
    label, 16 the layer mask's label, 17 the position's unit, 18-20 the
    layer mask's mode (off, on, shown); 542 adds 21-24, the threshold's
    and the amount's labels and fields."""
    def items(bottom, extra):
        return ([(BUTTON, (bottom - 36, 300, bottom - 16, 380), "OK"),
                 (BUTTON, (bottom - 36, 208, bottom - 16, 288), "Cancel"),
                 (EDIT_TEXT, (16, 100, 32, 380), ""),
                 (EDIT_TEXT, (46, 100, 62, 160), ""),
                 (EDIT_TEXT, (46, 240, 62, 300), ""),
                 (EDIT_TEXT, (108, 100, 124, 380), ""),
                 (CHECK_BOX, (78, 16, 96, 380), "Image map region"),
                 (RADIO_BUTTON, (136, 100, 154, 212), "Rectangle"),
                 (RADIO_BUTTON, (136, 218, 154, 292), "Oval"),
                 (RADIO_BUTTON, (136, 298, 154, 384), "Polygon"),
                 (STATIC_TEXT, (16, 16, 32, 96), "Name:"),
                 (STATIC_TEXT, (46, 16, 62, 96), "Top:"),
                 (STATIC_TEXT, (46, 176, 62, 236), "Left:"),
                 (STATIC_TEXT, (108, 16, 124, 96), "Note:"),
                 (STATIC_TEXT, (136, 16, 154, 96), "Region:"),
                 (STATIC_TEXT, (168, 16, 186, 96), "Mask:"),
                 (STATIC_TEXT, (46, 308, 62, 380), "pixels"),
                 (RADIO_BUTTON, (168, 100, 186, 212), "Off"),
                 (RADIO_BUTTON, (168, 218, 186, 292), "On"),
                 (RADIO_BUTTON, (168, 298, 186, 384), "Shown")] + extra)
    ink = [(STATIC_TEXT, (200, 16, 216, 96), "Threshold"),
           (EDIT_TEXT, (200, 100, 216, 180), ""),
           (STATIC_TEXT, (228, 16, 244, 96), "Amount"),
           (EDIT_TEXT, (228, 100, 244, 180), "")]
    return [(b"DLOG", 128, dialog_template((0, 0, 240, 396), 128, "Layer Attributes")),
            (b"DITL", 128, item_list(items(240, []))),
            (b"DLOG", 543, dialog_template((0, 0, 240, 396), 543, "Watercolor Layer Attributes")),
            (b"DITL", 543, item_list(items(240, []))),
            (b"DLOG", 542, dialog_template((0, 0, 300, 396), 542, "Liquid Ink Layer Attributes")),
            (b"DITL", 542, item_list(items(300, ink)))]


def autopaint_dialog_resources():
    """The auto-painting dialogs: custom strokes and Match Palette."""
    # Custom strokes (800): 1 OK, 2 Cancel, 3 the stroke pop-up's label, 4
    # the pop-up (the stroke menu), 5 a label, 6 the randomness slider, 7, 9
    # and 11 the random pressure, length and rotation switches beside their
    # sliders 8, 10 and 12, 13 and 15 labels of the size and count sliders 14
    # and 16.
    def slider_row(row):
        return (46 + 28 * row, 132, 68 + 28 * row, 404)

    def label_row(row):
        return (48 + 28 * row, 16, 66 + 28 * row, 128)
    custom_strokes_items = [
        (BUTTON, (228, 324, 248, 404), "OK"),
        (BUTTON, (228, 232, 248, 312), "Cancel"),
        (STATIC_TEXT, (16, 16, 34, 128), "Stroke:"),
        (USER_ITEM, (14, 132, 34, 404), ""),
        (STATIC_TEXT, label_row(0), "Randomness"),
        (USER_ITEM, slider_row(0), ""),
        (CHECK_BOX, label_row(1), "Pressure"),
        (USER_ITEM, slider_row(1), ""),
        (CHECK_BOX, label_row(2), "Length"),
        (USER_ITEM, slider_row(2), ""),
        (CHECK_BOX, label_row(3), "Rotation"),
        (USER_ITEM, slider_row(3), ""),
        (STATIC_TEXT, label_row(4), "Brush Size"),
        (USER_ITEM, slider_row(4), ""),
        (STATIC_TEXT, label_row(5), "Stroke Count"),
        (USER_ITEM, slider_row(5), ""),
    ]
    # Match Palette (550): 1 OK, 2 Cancel, 3 Reset, 4 the preview, 5 and 6
    # the source pop-up's label and the pop-up, 7-11 the sliders (colour
    # weight and spread, luminance weight and spread, amount).
    match_items = [
        (BUTTON, (228, 424, 248, 504), "OK"),
        (BUTTON, (228, 332, 248, 412), "Cancel"),
        (BUTTON, (228, 232, 248, 312), "Reset"),
        (USER_ITEM, (16, 16, 218, 218), ""),
        (STATIC_TEXT, (16, 232, 34, 330), "Color Source:"),
        (USER_ITEM, (14, 332, 34, 504), ""),
    ] + [(USER_ITEM, (48 + 32 * i, 232, 70 + 32 * i, 504), "") for i in range(5)]
    return [(b"DLOG", 800, dialog_template((0, 0, 264, 420), 800, "Custom Strokes")),
            (b"DITL", 800, item_list(custom_strokes_items)),
            (b"DLOG", 550, dialog_template((0, 0, 264, 520), 550, "Match Palette")),
            (b"DITL", 550, item_list(match_items))]


def frame_window_resources():
    """The frame window's dialogs for 5, 4, 3 and 2 frames shown, the Go To
    Frame dialog and the window's pictures."""
    out = []
    for rid, n in ((164, 5), (165, 4), (166, 3), (167, 2)):
        width = max(10 + 100 * n, 270)
        items = [(STATIC_TEXT, (110, 10, 126, 48), ""),
                 (STATIC_TEXT, (110, 50, 126, 94), "")]
        for i in range(6):
            left = 100 + 26 * i
            items.append((USER_ITEM, (106, left, 129, left + 24), ""))
        # The rate slider draws its title beside its left end and its value
        # beside its right end: both keep their room inside the window.
        items.append((USER_ITEM, (136, 46, 152, width - 55), ""))
        for k in range(n):
            left = 10 + 100 * k
            items += [(USER_ITEM, (10, left, 81, left + 93), ""),
                      (STATIC_TEXT, (84, left, 100, left + 60), ""),
                      (USER_ITEM, (88, left + 70, 97, left + 85), "")]
        out += [(b"DLOG", rid, dialog_template((0, 0, 160, width), rid, "Frames")),
                (b"DITL", rid, item_list(items))]
    go_to = [(BUTTON, (60, 148, 80, 228), "OK"),
             (BUTTON, (60, 56, 80, 136), "Cancel"),
             (EDIT_TEXT, (20, 148, 36, 228), ""),
             (STATIC_TEXT, (20, 16, 36, 140), "Go to frame:")]
    out += [(b"DLOG", 168, dialog_template((0, 0, 96, 244), 168, "Go To Frame")),
            (b"DITL", 168, item_list(go_to))]
    # Add Frames: 1 OK, 2 Cancel, 3 the count, radios 4-7 the positions
    # (before, after, at the start, at the end), 8 the frame, 9-11 labels.
    add = [(BUTTON, (172, 228, 192, 308), "OK"),
           (BUTTON, (172, 136, 192, 216), "Cancel"),
           (EDIT_TEXT, (16, 120, 32, 180), ""),
           (RADIO_BUTTON, (48, 24, 66, 200), "Before frame"),
           (RADIO_BUTTON, (70, 24, 88, 200), "After frame"),
           (RADIO_BUTTON, (92, 24, 110, 200), "At the start"),
           (RADIO_BUTTON, (114, 24, 132, 200), "At the end"),
           (EDIT_TEXT, (59, 208, 75, 268), ""),
           (STATIC_TEXT, (16, 16, 32, 116), "Add"),
           (STATIC_TEXT, (16, 184, 32, 308), "frames"),
           (STATIC_TEXT, (140, 24, 158, 308), "Frame numbers start at 1.")]
    out += [(b"DLOG", 178, dialog_template((0, 0, 208, 324), 178, "Add Frames")),
            (b"DITL", 178, item_list(add))]
    # Delete (179) and Erase (180) Frames: 1 OK, 2 Cancel, 3 the first and
    # 4 the last frame, 5 and 6 their labels.
    for rid, title in ((179, "Delete Frames"), (180, "Erase Frames")):
        rng = [(BUTTON, (84, 196, 104, 276), "OK"),
               (BUTTON, (84, 104, 104, 184), "Cancel"),
               (EDIT_TEXT, (20, 120, 36, 180), ""),
               (EDIT_TEXT, (48, 120, 64, 180), ""),
               (STATIC_TEXT, (20, 16, 36, 116), "From frame:"),
               (STATIC_TEXT, (48, 16, 64, 116), "To frame:")]
        out += [(b"DLOG", rid, dialog_template((0, 0, 120, 292), rid, title)),
                (b"DITL", rid, item_list(rng))]
    # Insert Movie: 1 OK, 2 Cancel, radios 3-6 the positions, 7 the frame,
    # 8 the label.
    insert = [(BUTTON, (148, 228, 168, 308), "OK"),
              (BUTTON, (148, 136, 168, 216), "Cancel"),
              (RADIO_BUTTON, (40, 24, 58, 200), "Before frame"),
              (RADIO_BUTTON, (62, 24, 80, 200), "After frame"),
              (RADIO_BUTTON, (84, 24, 102, 200), "At the start"),
              (RADIO_BUTTON, (106, 24, 124, 200), "At the end"),
              (EDIT_TEXT, (51, 208, 67, 268), ""),
              (STATIC_TEXT, (12, 16, 30, 308), "Insert the movie's frames:")]
    out += [(b"DLOG", 181, dialog_template((0, 0, 184, 324), 181, "Insert Movie")),
            (b"DITL", 181, item_list(insert))]
    # Save Movie As: 1 OK, 2 Cancel, radios 3-6 the choices 0-3, 7 the label.
    save_as = [(BUTTON, (156, 228, 176, 308), "OK"),
               (BUTTON, (156, 136, 176, 216), "Cancel"),
               (RADIO_BUTTON, (40, 24, 58, 308), "Movie file under another name"),
               (RADIO_BUTTON, (62, 24, 80, 308), "Movie file of another program"),
               (RADIO_BUTTON, (84, 24, 102, 308), "Numbered image files"),
               (RADIO_BUTTON, (106, 24, 124, 308), "Animated GIF file"),
               (STATIC_TEXT, (12, 16, 30, 308), "Save the movie as:")]
    out += [(b"DLOG", 177, dialog_template((0, 0, 192, 324), 177, "Save Movie As")),
            (b"DITL", 177, item_list(save_as))]
    # Movie Compression, for a QuickTime movie: 1 OK, 2 Cancel, radios 3-6
    # the compressors, 7 the quality (0-100), 8 the frames per second, 9 a
    # key frame every so many frames, 10-14 the labels.
    compression = [(BUTTON, (236, 228, 256, 308), "OK"),
                   (BUTTON, (236, 136, 256, 216), "Cancel"),
                   (RADIO_BUTTON, (40, 24, 58, 308), "H.264 (small files)"),
                   (RADIO_BUTTON, (62, 24, 80, 308), "Motion JPEG"),
                   (RADIO_BUTTON, (84, 24, 102, 308), "PNG (exact)"),
                   (RADIO_BUTTON, (106, 24, 124, 308), "Animation (exact)"),
                   (EDIT_TEXT, (140, 180, 156, 240), ""),
                   (EDIT_TEXT, (168, 180, 184, 240), ""),
                   (EDIT_TEXT, (196, 180, 212, 240), ""),
                   (STATIC_TEXT, (12, 16, 30, 308), "Compress the frames with:"),
                   (STATIC_TEXT, (140, 24, 156, 172), "Quality (0-100):"),
                   (STATIC_TEXT, (168, 24, 184, 172), "Frames per second:"),
                   (STATIC_TEXT, (196, 24, 212, 172), "Key frame every:"),
                   (STATIC_TEXT, (196, 248, 212, 308), "frames")]
    out += [(b"DLOG", 182, dialog_template((0, 0, 272, 324), 182, "Movie Compression")),
            (b"DITL", 182, item_list(compression))]
    # Set Grain Position: 1 OK, 2 Cancel, radios 3-5 the grain modes, 6 the
    # horizontal and 7 the vertical step with their labels 8-12 (shown for
    # the third mode only).
    grain = [(BUTTON, (196, 228, 216, 308), "OK"),
             (BUTTON, (196, 136, 216, 216), "Cancel"),
             (RADIO_BUTTON, (40, 24, 58, 308), "The grain stays"),
             (RADIO_BUTTON, (62, 24, 80, 308), "A random grain position for every frame"),
             (RADIO_BUTTON, (84, 24, 102, 308), "The grain moves by steps"),
             (EDIT_TEXT, (120, 160, 136, 220), ""),
             (EDIT_TEXT, (148, 160, 164, 220), ""),
             (STATIC_TEXT, (120, 40, 136, 152), "Horizontal step:"),
             (STATIC_TEXT, (148, 40, 164, 152), "Vertical step:"),
             (STATIC_TEXT, (120, 228, 136, 308), "pixels"),
             (STATIC_TEXT, (148, 228, 164, 308), "pixels"),
             (STATIC_TEXT, (104, 40, 118, 308), "For every frame:"),
             (STATIC_TEXT, (12, 16, 30, 308), "While a script or stroke paints the frames:")]
    out += [(b"DLOG", 172, dialog_template((0, 0, 232, 324), 172, "Set Grain Position")),
            (b"DITL", 172, item_list(grain))]
    return out + movie_icons()


def icon(width, height, paint):
    data = struct.pack(">hh", width, height)
    for y in range(height):
        for x in range(width):
            data += struct.pack(">I", paint(x, y))
    return data


def button_icon(glyph, pressed=False, playing=False):
    """A 24 x 23 bevelled button with a black glyph (a set of (x, y))."""
    face = 0x9A9A9A if pressed else (0xB8D8B8 if playing else 0xDDDDDD)
    def paint(x, y):
        if x == 0 or y == 0 or x == 23 or y == 22:
            return 0x606060
        if (x, y) in glyph:
            return 0x000000
        if not pressed and (x == 1 or y == 1):
            return 0xFFFFFF
        return face
    return icon(24, 23, paint)


def triangle(left, right, top=6, bottom=16):
    """Filled triangle pointing right (left < right) or left."""
    points = set()
    middle = (top + bottom) / 2
    span = abs(right - left)
    for y in range(top, bottom + 1):
        reach = span * (1 - abs(y - middle) / (middle - top + 0.5))
        for i in range(int(reach) + 1):
            points.add((left + i if right > left else left - i, y))
    return points


def bar(x0, x1, top=6, bottom=16):
    return {(x, y) for x in range(x0, x1 + 1) for y in range(top, bottom + 1)}


def movie_icons():
    shadow = 0x505050
    glyphs = {
        9: triangle(8, 16),                       # Play
        11: bar(7, 16, 7, 15),                    # Stop
        13: triangle(6, 13) | triangle(12, 19),   # Next
        15: triangle(17, 10) | triangle(11, 4),   # Previous
        17: bar(5, 6) | triangle(17, 8),          # First
        19: bar(17, 18) | triangle(6, 15),        # Last
    }
    out = [(b"MVIC", 1, icon(4, 4, lambda x, y: shadow if y >= x else 0xFFFFFF)),
           (b"MVIC", 2, icon(4, 1, lambda x, y: shadow)),
           (b"MVIC", 3, icon(4, 4, lambda x, y: shadow)),
           (b"MVIC", 4, icon(1, 4, lambda x, y: shadow)),
           (b"MVIC", 5, icon(4, 4, lambda x, y: shadow if x >= y else 0xFFFFFF)),
           (b"MVIC", 6, icon(15, 9, lambda x, y: 0xC00000 if abs(x - 7) <= 7 - y * 7 // 8
                             else 0xE8E8E8))]
    for rid, glyph in glyphs.items():
        out.append((b"MVIC", rid, button_icon(glyph)))
        out.append((b"MVIC", rid + 1, button_icon(glyph, pressed=True)))
    out.append((b"MVIC", 21, button_icon(glyphs[9], playing=True)))
    return sorted(out, key=lambda r: r[1])


def menu(rid, title, items=()):
    data = title.encode("mac_roman")
    out = struct.pack(">hhhIhI", rid, 0, 0, 0, 0, 0xFFFFFFFF) + bytes([len(data)]) + data
    for text in items:
        t = text.encode("mac_roman")
        out += bytes([len(t)]) + t + b"\0\0\0\0"
    return out + b"\0"


LEGACY_MENU_IDS = (24, 28, 29, 30, 33, 25, 31, 165, 26, 34, 36, 205, 206, 207, 542, 23, 541,
                   167, 166, 187, 9, 7, 208, 212, 213)

# The menus whose items name the values of a script field, item i for the
# i-th value. The save formats follow the save-format codes 1-12; the three
# expression menus the expression codes 1-11; the composite methods are
# methods 0-25 (those without a kernel of their own draw nothing) and the
# depth methods 0-3.
EXPRESSIONS = ["None", "Velocity", "Direction", "Pressure", "Wheel", "Tilt", "Bearing",
               "Rotation", "Source", "Random", "Sequential"]
COLOUR_SCHEMES = ["None", "Own Colors", "Earth", "Sunset", "Vivid", "Daylight", "Pastel",
                  "Cool Morning"]
USING_SOURCES = ["Uniform Color", "Paper Grain", "Image Luminance", "Original Luminance", "(-"]
FIELD_MENUS = {
    6: ("Save Format", ["Brushwerk Document", "TIFF", "PNG", "Photoshop", "BMP", "PCX", "Targa",
                        "GIF", "JPEG", "EPS", "PICT", "KRZ"]),
    100: ("Expression", EXPRESSIONS),
    102: ("Nozzle Rank Expression", EXPRESSIONS),
    # Item n + 1 is method n. Methods 7, 10, 16 and 20 have no kernel (a
    # layer with one is not drawn): their items are dividers, which keep
    # the positions and cannot be chosen.
    132: ("Composite Method",
          ["Normal", "Dye Absorption", "HLS Color", "Invert", "Dye Multiply",
           "Lighter by Luminance", "Lightness to Hue", "(-", "Default", "Dissolve",
           "(-", "Multiply", "Screen", "Overlay", "Soft Light", "Hard Light",
           "(-", "Darken", "Lighten", "Difference", "(-", "Hue",
           "Saturation", "Color", "Value", "Dye Blend"]),
    212: ("Depth Method", ["Ignore", "Add", "Maximum", "Replace"]),
    # The underpainting's colour schemes: item 1 none, items 2-8 the seven
    # built-in schemes (the open documents follow at run time).
    208: ("Color Scheme", COLOUR_SCHEMES),
    213: ("Color Scheme", COLOUR_SCHEMES),
    # Make Paper's spot functions 1-8.
    97: ("Spot Function", ["Round Sine", "Rounded Square", "Lines", "Diamond", "Cross",
                           "Round", "Ellipse", "Ramp"]),
    533: ("Volume Expression", EXPRESSIONS),
    # The colour effects' weighting sources 1-5 (5 parts the sources from the
    # mask channels, which the dialogs' menu 93 lists after it by name).
    93: ("Using", USING_SOURCES),
    121: ("Using", USING_SOURCES),
    # Distress's texture sources 1-2.
    530: ("Using", ["Paper Grain", "Clone Source"]),
    # Custom Tile's patterns 1-9 (the document's mask channels follow at run
    # time from item 11, after a separator).
    527: ("Using", ["Bricks", "Hexagons", "Squares", "Triangles", "Crosses", "Dodecagons",
                   "Divided Dodecagons", "Clone Source", "Paper Grain"]),
    # Apply Screen's and Express Texture's sources 1-4: no uniform choice.
    123: ("Using", USING_SOURCES[1:]),
    # Pop Art Fill's sources 1-4.
    525: ("Using", ["Image Luminance", "Current Gradient", "Original Luminance", "(-"]),
}


# The document windows' button menus: 201 the tracing paper's opacity (item i
# is (10 - i) x 10 percent), 215 colour management (item 1 names the
# document's profile at run time; item 2 is a separator).
TRACING_PAPER_MENU = (201, "Tracing Paper", ["%d%%" % (10 * (10 - i)) for i in range(1, 11)])
COLOUR_MANAGEMENT_MENU = (215, "Color Management",
                          ["Profile", "(-", "Color Management Settings\u2026",
                           "Assign Profile\u2026", "Convert to Profile\u2026"])


# The gradient editor's blend pop-up: blends 1 to 3 in order.
BLEND_MENU = (176, "Blend", ["RGB", "Hue Increasing", "Hue Decreasing"])


# The context menus of the tools (1500-1511, 1516, 1519, 1520) and of the
# list palettes (1513-1518). Item numbers are what the menus act on: keep
# every item in its place ("(-" is a separator). The brush menu's variants
# follow its seven items; the layer adjuster's menu is filled with the
# layers under the pointer; a grid menu's first item is given its text
# (show or hide) when it pops up.
CONTEXT_MENUS = [
    (1500, "Magnifier", ["Zoom In", "Zoom Out", "Center Image", "Zoom to Fit", "Actual Size"]),
    (1501, "Grabber", ["Center Image", "Zoom to Fit", "Actual Size"]),
    (1502, "Rotate Page", ["Reset Rotation", "Rotate Back 90\u00b0", "Rotate Forward 90\u00b0"]),
    (1503, "Crop", ["Crop", "Clear Crop Rectangle"]),
    (1504, "Brush", ["Larger Brush", "Smaller Brush", "(-", "Save Variant\u2026",
                     "Set Default Variant", "Restore Default Variant", "(-"]),
    (1505, "Paint Bucket", ["Fill With Current Color", "Fill With Gradient",
                            "Fill With Clone Source"]),
    (1506, "Dropper", ["Center Image", "Zoom to Fit", "Actual Size"]),
    (1507, "Shape Pen", ["Delete Point", "Close Shape", "Convert to Selection",
                         "Convert to Layer", "Set Shape Attributes\u2026"]),
    (1508, "Shapes", ["Convert to Selection", "Convert to Layer", "Set Shape Attributes\u2026"]),
    (1509, "Selection", ["Select All", "Load Selection\u2026"]),
    (1510, "Active Selection", ["Deselect", "Invert Selection", "Feather\u2026",
                                "Save Selection\u2026", "Convert to Shape", "Fill\u2026",
                                "Stroke Selection", "Pick Layer (Copy)", "Pick Layer"]),
    (1511, "Layers Here", []),
    (1513, "Layer", ["Layer Attributes\u2026", "(-", "Pick Layer", "Delete Layer",
                     "Commit", "Revert to Original", "(-", "Select Layer Content"]),
    (1514, "Channel", ["Duplicate", "Delete", "(-", "Clear", "Invert", "(-", "Feather\u2026",
                       "(-", "Channel Attributes\u2026"]),
    (1515, "Script", ["Cut", "Copy", "Paste", "Clear", "(-", "Select All", "Deselect"]),
    (1516, "Perspective Grid", ["Show Grid"]),
    (1517, "Layer Mask", ["Select Layer Mask", "(-", "Disable Layer Mask", "Delete Layer Mask",
                          "Apply Layer Mask"]),
    (1518, "Brush Tracker", ["Delete Variant", "(-", "Lock Variant", "Save Variant\u2026"]),
    (1519, "Divine Proportion", ["Show Divine Proportion"]),
    (1520, "Layout Grid", ["Show Layout Grid"]),
]


# The selectors' options menus: items 1 and 2 choose the list and the
# picture view; the others name their commands after the "|" (bound as a
# command menu when the menu first pops up).
SELECTOR_OPTIONS_MENUS = [
    (1521, "Script Options", ["List View", "Picture View", "(-",
                              "Playback Script|Playback Script",
                              "Record Script|Record Script",
                              "New Script\u2026|New Script"]),
    (1522, "Color Options", ["List View", "Picture View", "(-",
                             "New Color Set|New Color Set",
                             "New Color Set from Image|Make Image Color Set",
                             "Open Color Set\u2026|Open Color Set"]),
]


def menu_resources():
    """(type, id, data, name): a menu's name is its title."""
    menus = [(1, "Brushwerk", ())]
    for rid in LEGACY_MENU_IDS:
        title, items = FIELD_MENUS.get(rid, ("Menu %d" % rid, ()))
        menus.append((rid, title, items))
    menus += [TRACING_PAPER_MENU, COLOUR_MANAGEMENT_MENU, BLEND_MENU]
    menus += CONTEXT_MENUS + SELECTOR_OPTIONS_MENUS
    menus += [(rid, title, items) for rid, (title, items) in sorted(FIELD_MENUS.items())
              if rid not in LEGACY_MENU_IDS]
    return [(b"MENU", rid, menu(rid, title, items), title) for rid, title, items in menus]


def counted(text, size):
    data = text.encode("utf-8")
    return bytes([len(data)]) + data + b"\0" * (size - 1 - len(data))


TAKES_CLICKS = 0x8000000
STAYS_PUT = 0x800 | 0x200
# Set by the objects that follow a data source once they are read.
LISTENS_TO_SOURCE = 0x10000


def palette_object(oid, kind, flags, rect, name, record=b"", state_id=0):
    top, left, bottom, right = rect
    head = struct.pack(">hhIhh", oid, kind, flags, state_id, 0)
    head += struct.pack(">4h", *rect) * 2 + b"\0" * 16 + counted(name, 32)
    return head + record


def push_button(oid, rect, name, command, disabled=False, data_source=""):
    record = struct.pack(">hhBBBBhhh", -1, -1, 0, 1 if disabled else 0, 0, 0, -1, -1, 9)
    record += counted("", 64) + counted(command, 64) + counted(data_source, 64)
    flags = TAKES_CLICKS | STAYS_PUT | (LISTENS_TO_SOURCE if data_source else 0)
    return palette_object(oid, 12, flags, rect, name, record)


def slider(oid, rect, field, name, command, data_source, value, minimum, maximum, step,
           value_format, help_text=""):
    """A horizontal slider (kind 8) over rect with its name drawn to its
    left and a numeric field in `field` (the header's label rectangle):
    value, range and step in 16.16, the value format of the field, then
    help, command and data source, 64 bytes each."""
    head = struct.pack(">hhIhh", oid, 8, TAKES_CLICKS | STAYS_PUT, 0, 0)
    head += struct.pack(">4h", *rect) * 2 + struct.pack(">4h", *field) + b"\0" * 8
    head += counted(name, 32)
    record = struct.pack(">ihBBBBiiihhhh", value, -1, 0, 0, 0, 0, minimum, maximum, step, -1, 9,
                         value_format, 0)
    record += counted(help_text, 64) + counted(command, 64) + counted(data_source, 64)
    return head + record


def panel_host(oid, rect, name, data_source):
    """A rectangle whose drawing and clicks a panel of the data source's
    name takes over (kind 20): handler -1, then help, click source, data
    source and draw source, 64 bytes each."""
    record = struct.pack(">h", -1) + counted("", 64) + counted("", 64)
    record += counted(data_source, 64) + counted("", 64)
    return palette_object(oid, 20, TAKES_CLICKS | STAYS_PUT, rect, name, record)


def popup(oid, rect, name, menu_id, command, data_source, disabled=False):
    """A pop-up menu button (kind 9) over the whole rectangle, untitled:
    the item word, the title's item word, the button and title boxes, the
    menu, the ready byte (set: it is once read), the control mode, the handler word (-1: the
    installer of the data source gives the menu), the title and disabled
    bytes, then help, command and data source, 64 bytes each."""
    record = struct.pack(">hh4h4hhBBhBB", -1, -1, *rect, *rect, menu_id, 1, 0, -1, 0,
                         1 if disabled else 0)
    record += counted("", 64) + counted(command, 64) + counted(data_source, 64)
    return palette_object(oid, 9, TAKES_CLICKS | STAYS_PUT | LISTENS_TO_SOURCE, rect, name, record)


def mini_button(oid, rect, name, picture_id, command, data_source):
    """A picture that acts as a button (kind 17): the 'Z7PC' id of its
    picture, the disabled and pressed bytes, the source word (-1: it
    listens to its data source), then help, command and data source, 64
    bytes each. Its name is its help tag."""
    record = struct.pack(">hBBh", picture_id, 0, 0, -1)
    record += counted("", 64) + counted(command, 64) + counted(data_source, 64)
    flags = TAKES_CLICKS | STAYS_PUT | LISTENS_TO_SOURCE
    return palette_object(oid, 17, flags, rect, name, record)


def caption(oid, rect, name):
    """A fixed caption (kind 11), its name: no source, no format. The
    rectangle is as wide as the text may be, so reading it changes nothing."""
    record = struct.pack(">BBhhhi", 0, 0, 0, 0, 0, 0) + counted("", 64) + counted("", 64)
    return palette_object(oid, 11, STAYS_PUT, rect, name, record)


def check_box(oid, rect, name, command, data_source):
    """A check box (kind 23) labelled with its name, unchecked: the check,
    disabled, pressed and kept bytes, three kept words, then help, command
    and data source, 64 bytes each."""
    record = struct.pack(">BBBBhhh", 0, 0, 0, 0, -1, -1, 9)
    record += counted("", 64) + counted(command, 64) + counted(data_source, 64)
    return palette_object(oid, 23, TAKES_CLICKS | STAYS_PUT | LISTENS_TO_SOURCE, rect, name, record)


def narrow_slider(oid, rect, name, notches, command, data_source):
    """A notched vertical slider (kind 22) at rest on its top notch: no
    group, notch marks on user words 100 + n (no object carries them)."""
    record = struct.pack(">7hBB", -1, 0, notches, 0, 0, -1, 100, 0, 0)
    record += counted(name, 64) + counted(command, 64) + counted(data_source, 64)
    return palette_object(oid, 22, TAKES_CLICKS | STAYS_PUT, rect, name, record)


# The palette art: "#" the outline, "+" light, "=" the face, "-" shade,
# "." clear.
PALETTE_ART_COLOURS = {"#": 0x00505050, "+": 0x00F4F4F4, "=": 0x00C8C8C8, "-": 0x00909090}
PALETTE_ART = {
    1: [".###", "#+==", "#===", "#---", ".###"],
    2: ["####", "++++", "====", "----", "####"],
    3: ["###.", "==-#", "===#", "---#", "###."],
    4: [".##############.",
        "#++++++++++++++#",
        "#+============-#",
        "#+============-#",
        "#+############-#",
        "#+============-#",
        "#+============-#",
        "#--------------#",
        ".##############."],
}


def palette_art_resources():
    out = []
    for rid, rows in sorted(PALETTE_ART.items()):
        height, width = len(rows), len(rows[0])
        data = [struct.pack(">4h", 0, 0, height, width)]
        for row in rows:
            data += [struct.pack(">I", 0xFF000000 if ch == "." else PALETTE_ART_COLOURS[ch])
                     for ch in row]
        out.append((b"Z7BB", rid, b"".join(data)))
    return out


def scroll_bar(oid, rect, name, scrolled):
    """A scroll bar (kind 21) served by the procedures of the list it
    scrolls and listening to that list's source: handler -1, the scrolled
    list and the source (64 bytes each), a word kept as read."""
    record = struct.pack(">h", -1) + counted(scrolled, 64) + counted(scrolled, 64)
    record += struct.pack(">h", 0)
    return palette_object(oid, 21, TAKES_CLICKS | STAYS_PUT, rect, name, record)


def palette_header(pid, name, width, height, object_count, state_count=0, current_state=0):
    header = bytearray(146)
    struct.pack_into(">h", header, 8, pid)
    struct.pack_into(">h", header, 34, object_count)
    struct.pack_into(">h", header, 44, state_count)
    struct.pack_into(">h", header, 56, current_state)
    header[66:66 + 60] = counted(name, 60)
    struct.pack_into(">hhh", header, 132, width, height, height)
    struct.pack_into(">h", header, 144, -1)
    return bytes(header)


def button_column(first_id, top, left, width, rows):
    """Push buttons stacked 22 pixels apart: rows of (name, command)."""
    return [push_button(first_id + i, (top + 22 * i, left, top + 22 * i + 18, left + width), name,
                        command) for i, (name, command) in enumerate(rows)]


# The tools a painter reaches for first, in the toolbox's order.
TOOLBOX_TOOLS = [("Brush", "Toolbox|Brush"), ("Eraser", "Toolbox|Eraser"),
                 ("Dropper", "Toolbox|Dropper"), ("Select", "Toolbox|Rectangular_Selection"),
                 ("Shape", "Toolbox|Rectangular_Shape"), ("Text", "Toolbox|Text"),
                 ("Hand", "Toolbox|Grabber"), ("Zoom", "Toolbox|Magnifier"),
                 ("Rotate", "Toolbox|Rotate_Page"), ("Crop", "Toolbox|Crop")]


# The art materials' selectors under the toolbox's tools, two to a row in
# this order; each shows its current item as a framed 30 x 30 swatch.
TOOLBOX_MATERIALS = ["Current Paper", "Current Grad", "Current Pattern", "Current Nozzle",
                     "Current Weave"]


def selector_record(selector):
    """A material selector's rectangle (kind 20): pressed, listening to and
    drawn by its data source's name, so that it shows the item chosen
    anywhere (another palette, a script) as soon as that is told."""
    return (struct.pack(">h", -1) + counted("", 64) + counted(selector, 64) +
            counted(selector, 64) + counted(selector, 64))


def material_swatches(first_id, top):
    """The toolbox's material selectors from `top`, and the bottom of their
    last row."""
    objects = []
    for i, selector in enumerate(TOOLBOX_MATERIALS):
        row, column = divmod(i, 2)
        y, x = top + 36 * row, 6 + 36 * column
        record = selector_record(selector)
        objects.append(palette_object(first_id + i, 20, TAKES_CLICKS | STAYS_PUT,
                                      (y, x, y + 32, x + 32), selector, record))
    return objects, top + 36 * ((len(TOOLBOX_MATERIALS) + 1) // 2) - 4


def toolbox_palette():
    """Palette 1: two buttons above a panel of a divider and a list host,
    then one button per tool, then the art materials' selectors."""
    tools = button_column(101, 124, 4, 72, TOOLBOX_TOOLS)
    objects = [push_button(1, (4, 4, 24, 76), "Hide", "MenuWindow|Hide_Palettes"),
               push_button(2, (28, 4, 48, 76), "Default", "MenuWindow|Default", disabled=True)]
    objects += tools
    swatches, bottom = material_swatches(151, 124 + 22 * len(TOOLBOX_TOOLS) + 4)
    objects += swatches
    state_objects = [palette_object(3, 4, STAYS_PUT, (52, 40, 120, 41), "", state_id=1),
                     palette_object(4, 20, TAKES_CLICKS | STAYS_PUT, (52, 4, 120, 38), "List",
                                    b"\0" * 258, state_id=1)]
    group = struct.pack(">iihhhHiIh", 0, 0, -1, 3, 2, 1, 0, 0, 0)
    group += counted("", 64) + counted("", 64)
    header = palette_header(1, "Toolbox", 80, bottom + 4, len(objects),
                            state_count=1, current_state=1)
    state = bytearray(120)
    struct.pack_into(">h", state, 8, 1)
    struct.pack_into(">h", state, 18, 1)
    struct.pack_into(">h", state, 32, len(state_objects))
    state[38:38 + 64] = counted("Tools", 64)
    struct.pack_into(">hh", state, 106, 0, 68)
    struct.pack_into(">h", state, 104, 80)
    return [(b"Z7PA", 1, header + b"".join(objects) + bytes(state) + group +
             b"".join(state_objects))]


def simple_palette(pid, name, width, height, objects):
    return (b"Z7PA", pid, palette_header(pid, name, width, height, len(objects)) +
            b"".join(objects))


def painter_palettes():
    """The palettes beside the toolbox that a painter needs first: the
    property bar of the brush (palette 3, docked at the top), the colour
    wheel (6), the brush selectors with the recent brushes (7) and the
    layers (9). The rectangles of
    kind 20 are drawn and clicked by the panel their data source names."""
    # The brush's size (kept as its natural logarithm, 1 to 750 pixels,
    # shown as pixels) and opacity (0 to 1, shown as a percentage), bound
    # to the data sources the brush controls publish them to.
    bar = [slider(201, (10, 36, 22, 146), (8, 150, 24, 196), "Size", "Set Brush Size",
                  "Brush Size", 151000, 0, 433853, 6554, 8),
           slider(202, (10, 252, 22, 346), (8, 350, 24, 396), "Opacity", "Set Brush Opacity",
                  "Brush Opacity", 65536, 0, 65536, 655, 7)]
    colours = [panel_host(301, (4, 4, 176, 196), "Colour Wheel", "Current Color")]
    # A selector shows closed as its item's square and a small menu button
    # beside it, whose triangle grows with the button's width.
    # The recent brushes' list keeps its scroll bar in its 11-pixel strip,
    # after the list so that the bar takes the presses there.
    brushes = [panel_host(401, (4, 4, 44, 58), "Category", "Current Brush"),
               panel_host(402, (4, 64, 44, 118), "Variant", "Current Variant"),
               panel_host(403, (48, 4, 176, 196), "Recent Brushes", "Tracker"),
               scroll_bar(404, (49, 185, 175, 195), "Recent Brushes Scroll", "Tracker")]
    # The composite method above the list; the opacity slider beside it, on
    # a divider that shows its track, 100% at the top. The list leaves room
    # at its right for the scroll bar of its rows.
    # The pop-up starts disabled, as it is while no layer is current; the
    # layer controls enable it.
    layers = [popup(506, (4, 4, 24, 196), "Composite Method", 132,
                    "Set Floater Composite Method", "Floater Composite Method", disabled=True),
              panel_host(501, (28, 4, 188, 181), "Layers", "Floater List"),
              scroll_bar(509, (28, 181, 188, 196), "Layers Scroll", "Floater List"),
              palette_object(507, 4, STAYS_PUT, (32, 209, 184, 210), ""),
              narrow_slider(508, (28, 202, 188, 218), "Opacity", 11, "", "layer-opacity")]
    layers += [push_button(502 + i, (192, 4 + 48 * i, 212, 48 + 48 * i), name, command)
               for i, (name, command) in enumerate([
                   ("New", "MenuLayers|New_Layer"), ("Delete", "MenuLayers|Delete_Layer"),
                   ("Up", "MenuLayers|Move_Up_One_Layer"),
                   ("Down", "MenuLayers|Move_Down_One_Layer")])]
    return [simple_palette(3, "Brush Properties", 400, 32, bar),
            simple_palette(6, "Colors", 200, 180, colours),
            simple_palette(7, "Brushes", 200, 180, brushes),
            simple_palette(9, "Layers", 222, 216, layers)]


def drawn_rect(oid, rect, name, data_source):
    """A rectangle (kind 20) without a panel, drawn by the procedure bound
    to its data source's name and redrawn as that source changes."""
    record = struct.pack(">h", -1) + counted("", 64) + counted("", 64)
    record += counted(data_source, 64) + counted(data_source, 64)
    return palette_object(oid, 20, STAYS_PUT, rect, name, record)


def portfolio_palettes():
    """The portfolios: the stored selections (palette 33) and the image
    portfolio (34), each one list host of four rows of five 35-pixel cells
    (sharing their borders) beside the list's 11-pixel scroll strip, where
    the list's scroll bar lies inside the list's frame (after the list, so
    that it takes the presses there). Below the images, the chosen image's
    30 x 30 preview in its frame."""
    side = (4, 4, 4 + 4 * 34 + 1, 4 + 5 * 34 + 1 + 11)
    strip = (side[0] + 1, side[3] - 11, side[2] - 1, side[3] - 1)
    width, height = side[3] + 4, side[2] + 4
    preview = (side[2] + 4, side[1], side[2] + 4 + 32, side[1] + 32)
    return [simple_palette(33, "Selection Portfolio", width, height,
                           [panel_host(3301, side, "Selections", "Selection List"),
                            scroll_bar(3302, strip, "Selections Scroll", "Selection List")]),
            simple_palette(34, "Image Portfolio", width, preview[2] + 4,
                           [panel_host(3401, side, "Images", "Image List"),
                            scroll_bar(3402, strip, "Images Scroll", "Image List"),
                            drawn_rect(3403, preview, "Image Preview", "Current Image")])]


def program_rect(oid, rect, picture_id, data_source):
    """A rectangle (kind 7) showing its 'Z7PC' picture, dimmed or not by
    the procedure bound to its data source's name, which it follows: the
    picture, handler 0 (the picture is the record's own), the flag, disabled
    and kept bytes, then help, command, data source and draw source, 64
    bytes each."""
    record = struct.pack(">hhBBBB", picture_id, 0, 0, 0, 0, 0) + counted("", 64)
    record += counted("", 64) + counted(data_source, 64) + counted(data_source, 64)
    return palette_object(oid, 7, STAYS_PUT, rect, data_source, record)


# The Info palette's icons: a 16 x 16 badge ("#" the outline, "+" light,
# "=" the face, "-" shade) around a 12 x 12 glyph ("k" black; the colour
# glyphs are painted). The corner icons point at the corner their pane
# reads; the colour icons show what their pane reads with the dropper.
INFO_ICON_SIZE = 16
INFO_CORNER_GLYPH = ["kkkkkkkk....",
                     "kkkkkkkk....",
                     "kk..........",
                     "kk..........",
                     "kk..........",
                     "kk...k......",
                     "kk....k.....",
                     "kk.....k....",
                     ".......kk...",
                     "........kk..",
                     ".........kk.",
                     "..........kk"]


def hue_colour(fraction):
    r, g, b = colorsys.hsv_to_rgb(fraction, 1.0, 1.0)
    return (round(r * 255) << 16) | (round(g * 255) << 8) | round(b * 255)


def info_glyph_colour(kind, x, y):
    """The glyph's colour at (x, y) of its 12 x 12 square, None for the face."""
    if kind == "TL":
        return 0x000000 if INFO_CORNER_GLYPH[y][x] == "k" else None
    if kind == "BR":
        return 0x000000 if INFO_CORNER_GLYPH[11 - y][11 - x] == "k" else None
    if kind == "HSV":
        # Hue across the top band, then grey to red (saturation), then black
        # to red (value).
        band, t = y // 4, x / 11
        if y % 4 == 3:
            return None
        if band == 0:
            return hue_colour(x / 12)
        level = round(t * 255)
        if band == 1:
            return 0xFF0000 | (((255 - level) * 0x80 // 255) * 0x0101)
        return level << 16
    # RGB: three bars.
    for left, colour in ((0, 0xD02020), (4, 0x20A020), (8, 0x2040D0)):
        if left <= x < left + 3 and y >= 1:
            return colour
    return None


def info_icon(kind):
    size = INFO_ICON_SIZE
    colours = {"#": 0x505050, "+": 0xF4F4F4, "=": 0xD8D8D8, "-": 0x909090}

    def paint(x, y):
        if x in (0, size - 1) or y in (0, size - 1):
            return colours["#"]
        if 2 <= x < 14 and 2 <= y < 14:
            glyph = info_glyph_colour(kind, x - 2, y - 2)
            if glyph is not None:
                return glyph
        if x == 1 or y == 1:
            return colours["+"]
        if x == size - 2 or y == size - 2:
            return colours["-"]
        return colours["="]
    return struct.pack(">4h", 0, 0, size, size) + icon(size, size, paint)[4:]


def info_palette():
    """The Info palette (record 40; Window > Palettes > Info shows and hides
    it): the document's preview and its size and resolution side
    by side, then the pointer's position and the dragged rectangle's size,
    then its corners (or, with the dropper, the current colour's HSV and
    RGB). Each pane is drawn by the read-out bound to its data source. Left
    of the corner panes two icons each, the corner's above the colour's: the
    one that tells what the pane shows is bright, the other dimmed.
    The document's details are eight lines of the label font: their pane
    is tall enough for the last to show whole."""
    panes = [((4, 4, 100, 84), "Info Preview"), ((4, 88, 100, 196), "Info Docinfo"),
             ((104, 4, 140, 98), "Info XY"), ((104, 102, 140, 196), "Info WH"),
             ((144, 24, 188, 98), "Info TL"), ((144, 122, 188, 196), "Info BR")]
    objects = [drawn_rect(4001 + i, rect, source, source) for i, (rect, source) in enumerate(panes)]
    icons = [(361, "HSV", (168, 4), "Info HSV Icon"), (362, "RGB", (168, 102), "Info RGB Icon"),
             (363, "BR", (148, 102), "Info BR Icon"), (364, "TL", (148, 4), "Info TL Icon")]
    pictures = []
    for i, (picture, kind, (top, left), source) in enumerate(icons):
        rect = (top, left, top + INFO_ICON_SIZE, left + INFO_ICON_SIZE)
        objects.append(program_rect(4007 + i, rect, picture, source))
        pictures.append((b"Z7PC", picture, info_icon(kind)))
    return [simple_palette(40, "Info", 200, 192, objects)] + pictures


def script_palette():
    """The Scripts palette (32): the script list, eight 20-pixel rows and
    the line under the last, drawn and pressed through the procedures of
    "Script List", with its scroll bar at its right; below it the buttons
    that record and play the current script and open and close one in the
    list."""
    rows = 8
    listing = (4, 4, 4 + rows * 20 + 1, 201)
    strip = (listing[0], listing[3], listing[2], listing[3] + 15)
    record = struct.pack(">h", -1) + counted("", 64) + counted("Script List", 64)
    record += counted("Script List", 64) + counted("Script List", 64)
    objects = [palette_object(3201, 20, TAKES_CLICKS | STAYS_PUT, listing, "Script List", record),
               scroll_bar(3202, strip, "Script List Scroll", "Script List")]
    top = listing[2] + 4
    objects += [push_button(3203 + i, (top, 4 + 53 * i, top + 20, 52 + 53 * i), name, command)
                for i, (name, command) in enumerate([
                    ("Record", "MenuScriptsPal|Record_Script"),
                    ("Play", "MenuScriptsPal|Playback_Script"),
                    ("Open", "MenuScriptsPal|Open_Script"),
                    ("Close", "MenuScriptsPal|Close_Script")])]
    return [simple_palette(32, "Scripts", strip[3] + 4, top + 24, objects)]


# The art-material palettes: the palette number the Window menu knows each
# by, its record, name, selector and the buttons of its own menu's first
# commands. Records 35 to 38 are free below the custom palettes' (47 on).
MATERIAL_PALETTES = [
    (35, "Papers", "Current Paper", [("Capture", "MenuPapersPal|Capture_Paper"),
                                     ("Make", "MenuPapersPal|Make_Paper")]),
    (36, "Gradients", "Current Grad", [("Edit", "MenuGradientsPal|Edit_Gradient"),
                                       ("Capture", "MenuGradientsPal|Capture_Gradient")]),
    (37, "Patterns", "Current Pattern", [("Capture", "MenuPatternPal|Capture_Pattern"),
                                         ("Fractal", "MenuPatternPal|Make_Fractal_Pattern")]),
    (38, "Weaves", "Current Weave", [("Edit", "MenuWeavePal|Edit_Weave"),
                                     ("Get Set", "MenuWeavePal|Get_Color_Set")]),
]


def material_palettes():
    """Each material palette: its selector (the current item's picture
    beside the menu button, pressed for the library's list), then a row of
    buttons under it."""
    palettes = []
    for pid, name, selector, buttons in MATERIAL_PALETTES:
        # Low enough that the four fit the right-hand column of an 800-pixel display.
        rect = (4, 4, 28, 156)
        record = selector_record(selector)
        objects = [palette_object(pid * 100 + 1, 20, TAKES_CLICKS | STAYS_PUT, rect, selector,
                                  record)]
        top = rect[2] + 4
        objects += [push_button(pid * 100 + 2 + i, (top, 4 + 78 * i, top + 18, 78 + 78 * i),
                                label, command)
                    for i, (label, command) in enumerate(buttons)]
        palettes.append(simple_palette(pid, name, 160, top + 22, objects))
    return palettes


def autopaint_palette():
    """The Auto-Painting palette (record 39; the Window menu knows it as
    42): the style, colour-scheme and stroke pop-ups, the smart-stroke
    switches, the random-stroke sliders (pressure, length and rotation each
    with its randomise switch at its left), the speed, and the buttons that
    start and stop a run and open the custom-strokes dialog. Every control
    runs its legacy command by name and follows the data source the
    behaviour publishes its value to. The pop-ups' menus come from the
    installers of their data sources (menu 0: none of their own)."""
    width, column = 240, 84
    objects = []
    for i, (title, source) in enumerate([("Style", "Auto Painting Style"),
                                         ("Color", "Auto Painting Color"),
                                         ("Stroke", "AutoPaint Stroke")]):
        top = 4 + 24 * i
        objects.append(caption(3921 + i, (top + 3, 4, top + 17, column - 4), title))
        objects.append(popup(3904 + i, (top, column, top + 20, width - 4), title, 0, source,
                             source))
    objects += [check_box(3907, (76, 4, 96, 200), "Smart Stroke Painting",
                          "AP Enable Smart Stroke", "AP Enable Smart Stroke"),
                check_box(3908, (98, 4, 118, 200), "Smart Settings", "AP Enable Smart Settings",
                          "AP Enable Smart Settings")]
    # Rows of sliders: (name, its randomise switch's command and source,
    # command, source, value, minimum, maximum, step, format), at the
    # settings' defaults. The rotation spans a turn in one-degree steps,
    # shown in radians; the rest show percentages.
    rows = [("Randomness", None, "AutoPaint Randomness", "AutoPaint Randomness Slider",
             52429, 0, 65536, 655, 7),
            ("Pressure", ("AutoPaint Pres Rnd", "AutoPaint Pres Rnd Update"),
             "AutoPaint Pressure", "AutoPaint Pressure Slider", 55706, 0, 65536, 655, 7),
            ("Length", ("AutoPaint Length Rnd", "AutoPaint Length Rnd Update"),
             "AutoPaint Length", "AutoPaint Length Slider", 49152, 0, 65536, 655, 7),
            ("Rotation", ("AutoPaint Direction Rnd", "AutoPaint Direction Rnd Update"),
             "AutoPaint Direction", "AutoPaint Direction Slider", 205888, 0, 411776, 1143, 4),
            ("Brush Size", None, "AutoPaint Size", "AutoPaint Size Slider",
             49152, 655, 65536, 655, 7),
            ("Speed", None, "AP Speed", "AP Speed", 65536, 0, 65536, 655, 7)]
    for i, (name, switch, command, source, value, low, high, step, fmt) in enumerate(rows):
        top = 124 + 22 * i
        label = name
        if switch:
            objects.append(check_box(3909 + 2 * i, (top, 4, top + 20, column - 4), name, *switch))
            label = ""
        objects.append(slider(3910 + 2 * i, (top + 4, column, top + 16, width - 56),
                              (top + 2, width - 52, top + 18, width - 4), label, command, source,
                              value, low, high, step, fmt))
    top = 124 + 22 * len(rows) + 6
    # Play and Stop are pictures ('Z7PC' of their ids) that follow the run's
    # sources: a run takes no clicks, and looks for a press on the buttons
    # of "AP Script Stopping" to stop.
    for i, (label, command, source) in enumerate([("Play", "AP Play Script", "AP Script Playing"),
                                                  ("Stop", "AP Stop Script", "AP Script Stopping")]):
        left = 4 + (TRANSPORT_SIZE[1] + 4) * i
        rect = (top, left, top + TRANSPORT_SIZE[0], left + TRANSPORT_SIZE[1])
        objects.append(mini_button(3901 + i, rect, label, 3901 + i, command, source))
    objects.append(push_button(3903, (top, width - 112, top + 20, width - 4), "Custom Strokes",
                               "Custom Strokes"))
    return [simple_palette(39, "Auto-Painting", width, top + 24, objects)]


# The Auto-Painting palette's Play and Stop pictures: (height, width).
TRANSPORT_SIZE = (20, 32)


def transport_picture(glyph):
    """A raised button face as the palette's push buttons draw it (the
    outline, a light inner top and left edge, the face), bearing a play
    triangle or a stop square, as a pixel handle (as 'PIKT'), every pixel
    opaque."""
    height, width = TRANSPORT_SIZE
    outline, light, face = 0x555555, 0xFFFFFF, 0xDDDDDD
    marks = {"play": 0x2F7A2F, "stop": 0xA83232}
    cx, cy = width / 2.0, height / 2.0
    out = [struct.pack(">4h", 0, 0, height, width)]
    for y in range(height):
        for x in range(width):
            colour = face
            if x in (0, width - 1) or y in (0, height - 1):
                colour = outline
            elif x == 1 or y == 1:
                colour = light
            # Pixel centres: a triangle 10 high pointing right, or a square 9 wide.
            px, py = x + 0.5, y + 0.5
            if glyph == "play" and cx - 4 <= px and abs(py - cy) <= 5 - (px - (cx - 4)) * 5 / 9:
                colour = marks[glyph]
            elif glyph == "stop" and abs(px - cx) <= 4.5 and abs(py - cy) <= 4.5:
                colour = marks[glyph]
            out.append(struct.pack(">I", colour))
    return b"".join(out)


def transport_picture_resources():
    return [(b"Z7PC", 3901, transport_picture("play"), "Play"),
            (b"Z7PC", 3902, transport_picture("stop"), "Stop")]


def panel_template_resources():
    """'DLOG' 21, the general preferences panel: its rectangle is where the
    Preferences dialog's panels first open (below the menu bar, clear of the
    screen's left edge); the panels' items are made by the application, so
    its item list holds only OK and Cancel."""
    buttons = [
        (BUTTON, (368, 504, 388, 584), "OK"),
        (BUTTON, (368, 408, 388, 488), "Cancel"),
    ]
    return [(b"DLOG", 21, dialog_template((64, 80, 464, 680), 21, "Preferences")),
            (b"DITL", 21, item_list(buttons))]


def resource_file(resources):
    """resources: list of (type bytes, id, data) or (type bytes, id, data, name)."""
    data_offset = 256
    data = b""
    refs = {}
    names = b""
    for entry in resources:
        rtype, rid, payload = entry[:3]
        name_at = -1
        if len(entry) > 3 and entry[3]:
            name = entry[3].encode("mac_roman")
            name_at = len(names)
            names += bytes([len(name)]) + name
        refs.setdefault(rtype, []).append((rid, len(data), name_at))
        data += struct.pack(">I", len(payload)) + payload
    types = sorted(refs)
    type_list = struct.pack(">h", len(types) - 1)
    ref_lists = b""
    ref_base = 2 + 8 * len(types)
    for t in types:
        type_list += t + struct.pack(">hH", len(refs[t]) - 1, ref_base + len(ref_lists))
        for rid, off, name_at in refs[t]:
            ref_lists += struct.pack(">hhI", rid, name_at, off & 0xFFFFFF) + b"\0\0\0\0"
    map_header_len = 28
    # The names follow the type and reference lists.
    name_list = map_header_len + len(type_list) + len(ref_lists)
    map_body = type_list + ref_lists + names
    map_length = map_header_len + len(map_body)
    map_offset = data_offset + len(data)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_length)
    # header copy, handle, file reference, attributes, then the two list offsets
    res_map = header + b"\0" * 8 + struct.pack(">HH", map_header_len, name_list) + map_body
    return header + b"\0" * (data_offset - 16) + data + res_map



def generated_file_main(program, default_path, make_blob):
    """The command line of a generator of one checked-in content file:
    [--check] [output file]. With --check it exits 1 (saying so) when the
    file differs from what make_blob() gives, else it writes the file
    through a temporary renamed over it."""
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    # Any other option is a mistake, not a file name: writing the file under
    # a name like "--help" would leave it in the working folder.
    if any(a.startswith("-") for a in args) or len(args) > 1:
        print(f"usage: {program} [--check] [output file]", file=sys.stderr)
        sys.exit(2)
    path = args[0] if args else default_path
    blob = make_blob()
    if check:
        try:
            with open(path, "rb") as f:
                same = f.read() == blob
        except OSError:
            same = False
        if not same:
            print(f"{program}: {path}: differs from what the generator makes", file=sys.stderr)
        sys.exit(0 if same else 1)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(blob)
    os.replace(tmp, path)

def separate_item_lists(resources):
    """An alert and a dialog of one number each want item list n; the alert
    finds its list through its template, so it takes list 30000 + n instead
    (alerts are made before the dialogs: the first list of the number is the
    alert's). Any other resource given twice is a fault of the recipes."""
    dialog_ids = {e[1] for e in resources if e[0] == b"DLOG"}
    moved = {e[1] for e in resources if e[0] == b"ALRT" and e[1] in dialog_ids}
    result, taken = [], set()
    for entry in resources:
        kind, rid, data = entry[:3]
        if kind == b"ALRT" and rid in moved:
            data = data[:8] + struct.pack(">h", 30000 + rid) + data[10:]
        elif kind == b"DITL" and rid in moved and rid not in taken:
            taken.add(rid)
            rid = 30000 + rid
        result.append((kind, rid, data) + tuple(entry[3:]))
    keys = [e[:2] for e in result]
    twice = sorted({k for k in keys if keys.count(k) > 1})
    if twice:
        raise SystemExit(f"make_app_resources.py: resources given twice: {twice}")
    return result


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    generated_file_main(
        "make_app_resources.py", os.path.join(root, "resources", "Brushwerk.rsrc"),
        lambda: resource_file(separate_item_lists(
            [(b"PST2", 1, bristle_pattern())] + thumbnail_size_resources() +
            list_icon_resources() + slider_picture_resources() + button_icon_resources() + preview_stroke_resources() +
            new_picture_resources() + pop_art_screen_resources() + lighting_sample_picture() +
            workspace_button_icon_resources() + no_preview_picture() +
            marbling_pattern_resources() + postscript_resources(root) + substitution_tables(root) +
            alert_resources() +
            dialog_resources() + autopaint_dialog_resources() + layer_attribute_dialog_resources() +
            cursor_resources() +
            menu_resources() +
            frame_window_resources() + toolbox_palette() + painter_palettes() +
            portfolio_palettes() + script_palette() + material_palettes() + info_palette() +
            autopaint_palette() + transport_picture_resources() +
            palette_art_resources() +
            panel_template_resources())))


if __name__ == "__main__":
    main()
