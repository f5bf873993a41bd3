#!/usr/bin/env python3
"""Writes the sound seed inputs of the fuzz targets (fuzz/corpus/<target>/)
and the damaged resource files of tests/fixtures/bad/resource/ whose names
start with resource_map_. Run it after changing it and commit what it
writes; the files are small so that replaying them stays quick."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BAD = os.path.join(HERE, "..", "..", "tests", "fixtures", "bad")


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def seed(target, name, data):
    write(os.path.join(HERE, target), name, data)


# --- Resource files ---------------------------------------------------------

def resource_file(resources):
    """resources: (type, id, name, data) in map order, grouped by type."""
    types = []
    for r in resources:
        if not types or types[-1][0] != r[0]:
            types.append((r[0], []))
        types[-1][1].append(r)
    data = b""
    refs = []
    names = b""
    for t, rs in types:
        for (_, rid, name, payload) in rs:
            name_off = 0xFFFF
            if name:
                name_off = len(names)
                names += bytes([len(name)]) + name
            refs.append(struct.pack(">hHII", rid, name_off, len(data), 0))
            data += struct.pack(">I", len(payload)) + payload
    type_list = struct.pack(">H", (len(types) - 1) & 0xFFFF)
    ref_at = 2 + 8 * len(types)
    for t, rs in types:
        type_list += struct.pack(">4sHH", t, len(rs) - 1, ref_at)
        ref_at += 12 * len(rs)
    ref_bytes = b"".join(refs)
    name_list = 28 + len(type_list) + len(ref_bytes)
    map_len = name_list + len(names)
    header = struct.pack(">IIII", 256, 256 + len(data), len(data), map_len)
    map_ = header + b"\0" * 8 + struct.pack(">HH", 28, name_list) + type_list + ref_bytes + names
    return header + b"\0" * (256 - 16) + data + map_


SOUND = [(b"DATA", 128, b"first", b"one"), (b"DATA", 129, b"second", b"two"),
         (b"STR#", 200, b"", b"\x00\x02\x03abc\x02de")]
seed("resource_map", "two_types.rsrc", resource_file(SOUND))
seed("resource_map", "empty.rsrc", resource_file([]))


def damaged(name, change):
    b = bytearray(resource_file(SOUND))
    change(b, struct.unpack(">I", b[4:8])[0])
    write(os.path.join(BAD, "resource"), "resource_map_" + name + ".rsrc", bytes(b))


# The name list inside the type list and inside the first reference list:
# a rename in place would write over them.
damaged("name_list_in_type_list", lambda b, m: b.__setitem__(slice(m + 26, m + 28),
                                                              struct.pack(">H", 28)))
damaged("name_list_in_reference_list", lambda b, m: b.__setitem__(slice(m + 26, m + 28),
                                                                   struct.pack(">H", 48)))


def share(b, m):
    # The second DATA entry takes the first one's name and data.
    first, second = m + 28 + 2 + 16, m + 28 + 2 + 16 + 12
    b[second + 2:second + 4] = b[first + 2:first + 4]
    b[second + 5:second + 8] = b[first + 5:first + 8]


damaged("shared_name_and_data", share)

# --- Outline fonts ----------------------------------------------------------


def sfnt(tables):
    out = struct.pack(">IHHHH", 0x00010000, len(tables), 0, 0, 0)
    offset = 12 + 16 * len(tables)
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def name_table(records):
    t = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    storage = b""
    for (platform, encoding, language, nid, text) in records:
        t += struct.pack(">HHHHHH", platform, encoding, language, nid, len(text), len(storage))
        storage += text
    return t + storage


def glyph_font():
    cmap_map = bytearray(256)
    cmap_map[ord("A")] = 1
    cmap_map[ord("B")] = 2
    cmap = struct.pack(">HHHHI", 0, 1, 1, 0, 12) + struct.pack(">HHH", 0, 262, 0) + bytes(cmap_map)
    head = bytearray(54)
    head[18:20] = struct.pack(">H", 1000)
    hhea = bytearray(36)
    hhea[34:36] = struct.pack(">H", 2)
    hmtx = struct.pack(">HhHhh", 500, 0, 600, 10, 20)
    triangle = struct.pack(">hhhhhHH", 1, 10, 0, 500, 1000, 2, 0)
    triangle += bytes([0x37, 0x35, 0x01, 10]) + struct.pack(">h", 490) + bytes([0, 200])
    triangle += struct.pack(">h", 800)
    triangle += b"\0" * (len(triangle) % 2)
    composite = struct.pack(">hhhhhHHhh", -1, 0, 0, 0, 0, 0x0003, 1, 100, 50)
    glyf = triangle + composite
    loca = struct.pack(">HHHH", 0, 0, len(triangle) // 2, len(glyf) // 2)
    return {b"cmap": cmap, b"head": bytes(head), b"hhea": bytes(hhea), b"hmtx": hmtx,
            b"loca": loca, b"glyf": glyf,
            b"name": name_table([(1, 0, 0, 1, b"Seed"), (3, 1, 1033, 4, "Seed Font".encode("utf-16-be"))])}


seed("sfnt", "glyphs.ttf", sfnt(glyph_font()))
seed("sfnt", "names_only.ttf", sfnt({b"name": name_table([(1, 0, 0, 4, b"Only Names")])}))
# A directory count far beyond the file: the streamed reader must not
# allocate (or ask for) a directory the file cannot hold.
seed("sfnt", "directory_count_lies.ttf", struct.pack(">IHHHH", 0x00010000, 0xFFFF, 0, 0, 0))
seed("sfnt", "empty.ttf", b"")

# --- Streams: the op count, the ops, then the stream -------------------------

seed("streams", "numbers.bin", bytes([6, 1, 2, 3, 4, 0, 9]) + struct.pack(">hIfd", -2, 7, 1.5, -0.1) + b"c")
seed("streams", "strings.bin", bytes([3, 5, 6, 7]) + struct.pack(">I", 8) + b"growable" + b"\x05short" +
     struct.pack(">I", 4) + b"wide")
seed("streams", "text.bin", bytes([8, 0, 2, 3, 4, 5, 6, 7, 1]) + b"12 -3.25 word \"quoted text\"\nline two\n65535")
seed("streams", "overflow.bin", bytes([3, 2, 0, 1]) + b"4294967297 -2147483649 99999999999")

# --- Shortcut text: "key,code" lines ended by carriage returns ---------------

seed("shortcut_text", "set.txt", b"MenuFile|Help,31248\rMenuFile|New,16777294\r")
seed("shortcut_text", "skipped_lines.txt", b"MenuFile|Open,79\rMenuFile|Again,79\rno comma\r"
     b"MenuFile|Bad,abc\r +12,-1\r\nlast,4294967297")
seed("shortcut_text", "nul_key.txt", b"\0,1\r")
seed("shortcut_text", "empty.txt", b"")
seed("shortcut_text", "no_shortcut.txt", b"no comma\r,5\r")

# --- The tablet queue: one op per byte (see tablet_fuzz.cpp) -----------------
# 0: post a down, 0x08: drag, 0x10: up, 0x18: move; 3: dispatch; 4 n: sync to
# down n; 5: read a sample; 2/0x82: proximity out/in; 7: hover.
seed("tablet", "stroke.bin", bytes([0x82, 3, 0, 3, 4, 0, 5, 0x08, 3, 5, 0x08, 5, 0x10, 5, 5, 3, 5]))
seed("tablet", "two_strokes.bin", bytes([0, 0x08, 0x10, 3, 3, 3, 4, 0, 5, 5, 5, 5, 0, 0x08, 5, 4, 0, 4, 1,
                                         3, 4, 1, 5, 5, 0x18, 3, 7]))
seed("tablet", "pen.bin", bytes([0x82, 3, 0x80, 3, 4, 0, 5, 0x88, 5, 0x90, 5, 5, 2, 3, 7]))
# A stroke read on past its release: the release is given once.
seed("tablet", "release_read_again.bin", bytes([0, 3, 4, 0, 0x08, 0x10, 5, 5, 5, 5, 5, 0, 5]))

# --- Preference files ---------------------------------------------------------

seed("prefs_xml", "prefs.xml", b'<?xml version="1.0" encoding="UTF-8"?>\n<preferences>\n'
     b'    <datasource name="FullScreenMode">1</datasource>\n'
     b'    <datasource name="fuzz"><!-- note -->old</datasource>\n'
     b'    <datasource name="it\'s" size="12">caf\xc3\xa9</datasource>\n</preferences>\n')
seed("prefs_xml", "empty.xml", b"")
seed("prefs_xml", "bom_utf16.xml", "\ufeff<preferences><datasource name=\"a\">1</datasource></preferences>"
     .encode("utf-16-le"))

# --- Stored records and chunks: the reader byte, then the bytes -------------

seed("records", "flip_types.bin", bytes([0, 5]) + bytes(range(64)))
seed("records", "palette_record.bin", bytes([1]) + bytes(range(146)))
seed("records", "palette_section.bin", bytes([2]) + bytes(range(120)))
seed("records", "golden_grid.bin", bytes([3]) + struct.pack(">iddiiiiii", 1, 3.0, 45.0, 1, 2, 3, 4, 5, 6)
     + struct.pack(">ddhh", 0.5, 0.5, 1, 2))

# --- Script text (reader byte 0) and records (reader byte 1) ---------------

seed("scripts", "create_floater.txt", b"\0create_floater x 10 y 20 width 30 height 40")
seed("scripts", "paste.txt", b"\0paste left 3 top 4")
seed("scripts", "layer_name_control.txt", b"\0floating_select \"a\x01b\"")
seed("scripts", "layer_number_wide.txt", b"\0floating_name_and_options \"a\" top 4294967297 left 0 algorithm 0")
seed("scripts", "duplicate.txt", b"\0set_duplicate_transform h_offset 1.5 v_offset -2 h_scale 1 "
     b"v_scale 1 slant 0 angle 45")
seed("scripts", "create_floater.rec", b"\1" + struct.pack(">hhhhhhh", 288, 0, 16, 10, 20, 30, 40) + b"\0\0")
seed("scripts", "paste.rec", b"\1" + struct.pack(">hhhhh", 0, 0, 12, 3, 4))
seed("scripts", "multi_line.txt", b"\0cut\r\npaste left 3 top 4\nstroke_start\npnt x 1 y 2 time 3\n"
     b"stroke_end\nfloating_select \"Sky\"\nundo")

# --- Vector selection commands: the reader byte (bit 0 a record, bit 1 the
# incremental command), then the text after the command's name or the
# record after its 8-byte header --------------------------------------------

SQUARE = (b"frisket points 5 holes 1 opacity 65535 name \"a\"\nfrisket_start_points\n"
          b"  fpnt x 20.00 y 10.00\n  fpnt x 30.00 y 10.00\n  fpnt x 30.00 y 20.00\n"
          b"  fpnt x 20.00 y 20.00\n  fpnt x 20.00 y 10.00\nfrisket_end_points\n"
          b"frisket_hole 0\nfrisket points 4 holes 0 inverted\nfrisket_start_points\n"
          b"  fpnt x 22.00 y 12.00\n  fpnt x 24.00 y 12.00\n  fpnt x 22.00 y 14.00\n"
          b"  fpnt x 22.00 y 12.00\nfrisket_end_points\nend_frisket\nfrisket_end_hole 0\n"
          b"end_frisket\n")
seed("frisket_records", "selection.txt", b"\0 create_undo top 10 left 20 bottom 20 right 30 "
     b"count 1 feather 2.5\n" + SQUARE + b"frisket_selection_end")
seed("frisket_records", "incremental.txt", b"\2 op 2 antialias 0\n" + SQUARE +
     b"frisket_selection_end")
seed("frisket_records", "selection_empty.rec", b"\1" + struct.pack(">hhhhhi", 0, 10, 20, 20, 30, 0)
     + b"QZKT" + struct.pack(">i", 0))
seed("frisket_records", "incremental_short.rec", b"\3" + struct.pack(">hh", 1, 1) + b"QZKT"
     + struct.pack(">ii", 1, 12))

# --- Session data files -------------------------------------------------------

def session_file(entry_length=0, preview=False):
    """A one-unit head (796 entries, 3,980 links) and, when entry_length is
    given, one entry whose data fills blocks from block 1 on, and a preview
    block cut into three slots (the entry takes the first)."""
    block = 65536
    table = 30 + 796 * 52
    head = bytearray(block)
    blocks_used = -(-entry_length // block) if entry_length else 0
    preview_block = 1 + blocks_used if preview else 0
    block_count = 1 + blocks_used + (1 if preview else 0)
    free_link = table + 4 * blocks_used
    free_preview = 0
    if preview:
        free_preview = preview_block * block + 16392  # the second slot; it chains to the third
    struct.pack_into(">hhhhHiiiii", head, 0, 1 if entry_length else 0, 796, 3980, 1, block_count,
                     30, table, block - 8192, free_link, free_preview)
    for i in range(3980):
        at = table + 4 * i
        if i < blocks_used:
            nxt = at + 4 if i + 1 < blocks_used else 0
            struct.pack_into(">HH", head, at, nxt, 1 + i)
        else:
            struct.pack_into(">HH", head, at, at + 4 if i + 1 < 3980 else 0, 0)
    if entry_length:
        name = b"seed"
        head[30] = len(name)
        head[31:31 + len(name)] = name
        struct.pack_into(">HHiihhI", head, 30 + 32, table, table + 4 * (blocks_used - 1), entry_length,
                         preview_block * block if preview else 0, 1, 0, 3000000000)
    for b in range(block_count):
        head[block - 8192 + b // 8] |= 1 << (b % 8)
    data = bytes(head)
    for i in range(blocks_used):
        data += bytes((j * 7 + i) & 0xFF for j in range(block))
    if preview:
        slots = bytearray(block)
        struct.pack_into(">hhhh", slots, 0, 0, 0, 64, 64)
        struct.pack_into(">I", slots, 16392, preview_block * block + 2 * 16392)
        data += bytes(slots)
    return data


seed("session_file", "new.dat", session_file())
seed("session_file", "entry_and_preview.dat", session_file(entry_length=70000, preview=True))


# --- Brush records of the older library format (452 bytes, big-endian) -------

def legacy_record(version, fields=(), name=b""):
    """fields: (struct format, offset, value) after the version."""
    r = bytearray(452)
    struct.pack_into(">h", r, 114, version)
    for fmt, offset, value in fields:
        struct.pack_into(fmt, r, offset, value)
    return bytes(r) + name


seed("legacy_variant", "zeros.bin", legacy_record(0))
seed("legacy_variant", "fixed_grain_pen.bin",
     legacy_record(0, [(">h", 116, 3), (">h", 118, 1), (">i", 6, 0x28000), (">i", 120, 0xC000)],
                   b"Old Pen"))
seed("legacy_variant", "nan_wet_fringe.bin",
     legacy_record(6, [(">h", 116, 2), (">h", 54, 3), (">I", 190, 0x7FC00000)]))
seed("legacy_variant", "colour_variability_ff.bin",
     legacy_record(6, [(">h", 116, 2), (">h", 54, 3), (">B", 174, 0xFF)]))
seed("legacy_variant", "large_radius.bin",
     legacy_record(6, [(">h", 116, 2), (">h", 54, 3), (">f", 6, 2000.03)]))
seed("legacy_variant", "stroke_type_7.bin",
     legacy_record(6, [(">h", 116, 2), (">h", 54, 3), (">H", 224, 7)]))
seed("legacy_variant", "method_past_plugins.bin", legacy_record(6, [(">h", 116, 300)]))


# --- Selection library entries (a packed frisket block, or bare points) -----

def frisket_block(points, close=True):
    """One outline of whole-pixel points (closed by repeating the first),
    unnamed, without children."""
    ring = list(points) + ([points[0]] if close else [])
    record = struct.pack(">III", len(ring), 12 + 12 + 16, 0) + struct.pack(">hhIII", 0, 0, 0xFFFF, 0, 0)
    record += b"".join(struct.pack(">ii", x << 16, y << 16) for x, y in ring)
    return struct.pack(">III", 0x515A4B54, 1, 12) + record


seed("selection_entry", "square.bin", frisket_block([(0, 0), (10, 0), (10, 10), (0, 10)]))
seed("selection_entry", "tall.bin", frisket_block([(5, 0), (7, 0), (7, 20), (5, 20)]))
seed("selection_entry", "flat.bin", frisket_block([(0, 5), (10, 5)]))
seed("selection_entry", "old_points.bin",
     b"".join(struct.pack(">ii", x << 16, y << 16) for x, y in [(2, 2), (12, 2), (12, 12), (2, 2)]))
seed("selection_entry", "short.bin", b"QZK")
seed("selection_entry", "no_points.bin", frisket_block([], close=False))


# --- Raster files: bitmaps, PCX and Targa (small, each depth and form) -------

def bmp(width, height, bits, rows, info=40):
    palette = b"".join(bytes([3 * i & 255, 2 * i & 255, i, 0]) for i in range(256)) if bits < 24 else b""
    offset = 14 + info + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    head += struct.pack("<IiiHHIIiiII", info, width, height, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    return head + b"\0" * (info - 40) + palette + rows


seed("bmp", "rgb24.bmp", bmp(5, 5, 24, bytes(range(16)) * 5))
seed("bmp", "top_down8.bmp", bmp(6, -5, 8, bytes(range(40))))
seed("bmp", "four108.bmp", bmp(7, 5, 4, bytes([0x12, 0x34, 0x56, 0x70]) * 5, info=108))


def pcx(version, bits, planes, width, height, bpl, data, trailer=b""):
    head = struct.pack("<BBBBHHHHHH", 10, version, 1, bits, 0, 0, width - 1, height - 1, 72, 72)
    head += bytes(range(48)) + bytes([0, planes]) + struct.pack("<HHHH", bpl, 1, 640, 480)
    return head + b"\0" * (128 - len(head) - 0) + data + trailer


seed("pcx", "rgb.pcx", pcx(5, 8, 3, 3, 2, 4, bytes([194, 0x80, 193, 0xC0, 0]) * 6))
seed("pcx", "ega.pcx", pcx(5, 1, 4, 8, 2, 2, bytes([0x81, 0x42] * 8)))
seed("pcx", "v5_256.pcx", pcx(5, 8, 1, 4, 2, 4, bytes([197, 7, 1, 2, 3]),
                              b"\x0c" + bytes(i % 256 for i in range(768))))
seed("pcx", "v3_rgb.pcx", pcx(3, 1, 3, 8, 2, 2, bytes([0xF0, 0x0F, 0xAA]) * 4))
seed("pcx", "two_bits.pcx", pcx(5, 2, 1, 8, 2, 2, bytes([0x1B, 0xE4]) * 2))


def tga(kind, bits, width, height, descriptor, data, cmap=b"", cmap_len=0, cmap_bits=0, ident=b""):
    head = struct.pack("<BBBHHBHHHHBB", len(ident), 1 if cmap_len else 0, kind, 0, cmap_len,
                       cmap_bits, 0, 0, width, height, bits, descriptor)
    return head + ident + cmap + data


seed("tga", "rgb24.tga", tga(2, 24, 5, 5, 0x20, bytes(range(75)), ident=b"abc"))
seed("tga", "rgba_rle.tga", tga(10, 32, 5, 5, 8, bytes([0x83, 1, 2, 3, 4, 0x95]) + bytes(range(84))))
seed("tga", "mapped.tga", tga(1, 8, 5, 5, 0x10, bytes(range(25)), bytes(range(96)), 32, 24))
seed("tga", "grey_rle.tga", tga(11, 8, 5, 5, 0x30, bytes([0x98, 77])))
seed("tga", "sixteen.tga", tga(2, 16, 5, 5, 0, b"\xff\x7f" * 25))
# Headers that once let rows overflow their buffers: refused now.
seed("pcx", "eight_planes.pcx", pcx(5, 8, 8, 8, 2, 65535, bytes([255, 1]) * 64))
seed("tga", "bits255.tga", tga(2, 255, 5, 5, 0, bytes(200)))
# Pixels that once changed at a save and an open: rows the file does not
# reach, indices outside the map, a 256-colour file without its colours.
seed("tga", "cut_rows.tga", tga(2, 24, 5, 5, 0x20, bytes(range(40))))
seed("tga", "outside_map.tga", tga(1, 8, 5, 5, 0x10, bytes([40, 3] * 12 + [1]), bytes(range(96)), 32, 24))
seed("pcx", "cut_rows.pcx", pcx(5, 8, 3, 3, 2, 4, bytes([194, 0x80, 193, 0xC0, 0]) * 2))
seed("pcx", "no_palette.pcx", pcx(5, 8, 1, 4, 2, 4, bytes([197, 7, 1, 2, 3])))


# --- GIF files: codes of three bits only (a clear code after every two
# indices keeps the table from growing), so the seeds do not depend on our
# own encoder ----------------------------------------------------------------

def gif(width, height, indices, palette, interlace=False, transparent=None, comment=None):
    out = bytearray(b"GIF89a" if interlace or transparent is not None or comment else b"GIF87a")
    out += struct.pack("<HHBBB", width, height, 0xF1, 0, 0)  # a 4-entry table
    for rgb in palette:
        out += bytes(rgb)
    if comment:
        out += b"\x21\xFE" + bytes([len(comment)]) + comment + b"\x00"
    if transparent is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent, 0])
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0x40 if interlace else 0)
    codes = []
    for i in range(0, len(indices), 2):
        codes += [4] + list(indices[i:i + 2])
    codes.append(5)
    bits = 0
    count = 0
    data = bytearray()
    for c in codes:
        bits |= c << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits)
    out.append(2)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes([len(block)]) + block
    out += b"\x00\x3B"
    return bytes(out)


GIF_PALETTE = [(0xFF, 0, 0), (0, 0xFF, 0), (0, 0, 0xFF), (0xFF, 0xFF, 0xFF)]
seed("gif", "rgb.gif", gif(5, 3, [0, 1, 2, 3, 0, 1, 1, 2, 3, 0, 2, 2, 3, 3, 0], GIF_PALETTE))
seed("gif", "interlaced.gif", gif(2, 5, [0, 0, 1, 1, 2, 2, 3, 3, 0, 1], GIF_PALETTE, interlace=True))
seed("gif", "transparent.gif", gif(3, 1, [0, 3, 1], GIF_PALETTE, transparent=3, comment=b"hi"))


# --- Text layer curves and fills ---------------------------------------------
# A leading flag byte (bit 0: the curve's floats are in host order), two fills
# and a baseline curve, in the order of a text layer record.

def text_fill_colour(word):
    return struct.pack(">BI", 0, word)


def text_fill_block(kind, top, left, bottom, right, pixels):
    return struct.pack(">Bhhhh", kind, top, left, bottom, right) + b"".join(
        struct.pack(">I", p) for p in pixels)


def text_curve(segments, rotation=0.0, alignment=0.0, order=">"):
    out = struct.pack(">i", len(segments)) + struct.pack(order + "ff", rotation, alignment)
    for points, flag in segments:
        out += struct.pack(order + "6f", *points) + struct.pack(">i", flag)
    return out


DEFAULT_CURVE = [((70, -70, 130, -70, 200, 0), 0)]
seed("text_curve_fill", "default.bin",
     b"\0" + text_fill_colour(0x00FF0000) + text_fill_colour(0) + text_curve(DEFAULT_CURVE))
seed("text_curve_fill", "blocks.bin",
     b"\0" + text_fill_block(1, 0, 0, 2, 3, range(0xA0000000, 0xA0000006))
     + text_fill_block(2, 5, 5, 5, 9, []) + text_curve(
         [((10, 0, 20, 0, 30, 0), 1), ((40, 10, 50, 10, 60, 0), 2), ((1, 2, 3, 4, 5, 6), -1)],
         1.25, 0.5))
seed("text_curve_fill", "host_floats.bin",
     b"\1" + text_fill_colour(0x80112233) + text_fill_colour(7)
     + text_curve(DEFAULT_CURVE, 0.5, 1.0, "<"))
seed("text_curve_fill", "no_segments.bin",
     b"\0" + text_fill_colour(1) + text_fill_colour(2) + text_curve([]))
# Counts larger than the bytes that follow them: refused without reading on.
seed("text_curve_fill", "curve_count_too_large.bin",
     b"\0" + text_fill_colour(1) + text_fill_colour(2) + struct.pack(">iff", 0x7FFFFFFF, 0, 0))
seed("text_curve_fill", "fill_block_too_large.bin",
     b"\0" + struct.pack(">Bhhhh", 1, -32768, -32768, 32767, 32767) + b"\0" * 16)
# --- Picture (PICT) files ---------------------------------------------------

def pict_literals(data):
    """PackBits of data as literal runs only (a valid packing)."""
    out = b""
    for at in range(0, len(data), 128):
        chunk = data[at:at + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return out


class Pict:
    def __init__(self, version, frame, file_header=True):
        self.v2 = version == 2
        self.b = bytearray(512 if file_header else 0)
        self.start = len(self.b)
        self.b += struct.pack(">H4h", 0, *frame)
        self.b += struct.pack(">HH", 0x0011, 0x02FF) if self.v2 else b"\x11\x01"

    def op(self, code, data=b""):
        if self.v2:
            if (len(self.b) - self.start) & 1:
                self.b += b"\0"
            self.b += struct.pack(">H", code)
        else:
            self.b += bytes([code])
        self.b += data
        return self

    def extended(self, dpi, rows, cols):
        return self.op(0x0C00, struct.pack(">hHII4hI", -2, 0, dpi << 16, dpi << 16, 0, 0, rows, cols, 0))

    def done(self):
        return bytes(self.op(0x00FF).b)


def pixmap(pack, ptype, size, comps, csize):
    return struct.pack(">HHIIIHHHHIII", 0, pack, 0, 72 << 16, 72 << 16, ptype, size, comps, csize, 0, 0, 0)


def direct(rows, cols, pack, size, comps, data):
    head = struct.pack(">IH4h", 0xFF, 0x8000 | (size // 8 * cols), 0, 0, rows, cols)
    head += pixmap(pack, 16, size, comps, 5 if size == 16 else 8)
    head += struct.pack(">4h4hH", 0, 0, rows, cols, 0, 0, rows, cols, 0)
    return head + data


def counted(row, row_bytes):
    packed = pict_literals(row)
    return (struct.pack(">H", len(packed)) if row_bytes > 250 else bytes([len(packed)])) + packed


def planes(rows, cols, alpha):
    out = b""
    for y in range(rows):
        a = bytes((x * 40 + y) & 255 for x in range(cols))
        r = bytes((x * 30 + 7) & 255 for x in range(cols))
        g = bytes((y * 50) & 255 for x in range(cols))
        bl = bytes((x * y * 9) & 255 for x in range(cols))
        out += counted((a if alpha else b"") + r + g + bl, 4 * cols)
    return out


# An extended version 2 picture as the writer makes them, without alpha (the
# round-trip fixture) and with it.
seed("pict", "rgb.pct", Pict(2, (0, 0, 6, 8)).extended(72, 6, 8).op(0x0001, struct.pack(">H4h", 10, 0, 0, 6, 8))
     .op(0x009A, direct(6, 8, 4, 32, 3, planes(6, 8, False))).done())
seed("pict", "alpha_144dpi.pct", Pict(2, (0, 0, 3, 4)).extended(144, 6, 8)
     .op(0x009A, direct(6, 8, 4, 32, 4, planes(6, 8, True))).done())
# Pack types 1 and 2 (32 bits) and 3 (16-bit runs: four of 0x7C00, then
# four literals), with comments and state opcodes to step over.
seed("pict", "pack_types.pct", Pict(2, (0, 0, 2, 4))
     .op(0x00A1, struct.pack(">HH", 100, 3) + b"abc").op(0x001A, b"\xff\xff\0\0\0\0").op(0x001E)
     .op(0x009A, direct(1, 4, 1, 32, 3, bytes(range(16))))
     .op(0x009A, direct(1, 4, 2, 32, 3, bytes(range(12))))
     .op(0x009A, direct(2, 4, 3, 16, 3, bytes([3, 0xFD, 0x7C, 0x00, 9, 3, 0, 0x1F, 3, 0xE0, 4, 0x21, 0, 0])))
     .done())
# An 8-bit PackBitsRect with a colour table, under a clip.
table = struct.pack(">IHH", 0, 0, 3) + b"".join(struct.pack(">4H", i, i * 0x4000, 0xFFFF - i * 0x3000, 0x1200) for i in range(4))
indexed = struct.pack(">H4h", 0x8000 | 8, 0, 0, 3, 8) + pixmap(0, 0, 8, 1, 8) + table
indexed += struct.pack(">4h4hH", 0, 0, 3, 8, 0, 0, 3, 8, 0)
indexed += b"".join(counted(bytes((x + y) & 3 for x in range(8)), 8) for y in range(3))
seed("pict", "indexed.pct", Pict(2, (0, 0, 3, 8)).op(0x0001, struct.pack(">H4h", 10, 0, 1, 3, 7))
     .op(0x0098, indexed).done())
# Version 1 without a file header: a 1-bit BitsRect and a PackBitsRgn.
bits = struct.pack(">H4h4h4hH", 2, 0, 0, 2, 12, 0, 0, 2, 12, 0, 0, 2, 12, 0) + b"\xa5\xf0\x0f\x30"
rgn = struct.pack(">H4h4h4hH", 2, 0, 0, 1, 12, 0, 0, 1, 12, 1, 0, 2, 12, 0) + struct.pack(">H4h", 10, 1, 2, 2, 9)
seed("pict", "bitmap_v1.pct", Pict(1, (0, 0, 2, 12), file_header=False).op(0xA0, b"\0\5").op(0x90, bits)
     .op(0x99, rgn + b"\xff\xff").done())

# Weave expressions: the system's own, every operator, a run list and a few
# that fail or overflow.
for n, text in enumerate([b"1-8 -> 400", b"K -> 400", b"(1-4|) ~ (8-5) , 12 : 18 -> 300",
                          b"[1234 2, ab 3|] perm 21 # 3", b"1<'1 <> 4 >< 8 pbox 87654321",
                          b"1 [] {12} * 80 rev", b"((1", b"[ ] ~ 12"]):
    seed("patlang", "expression_%d.txt" % n, text)

# Stored weaves: the shipped library's, and one cut short.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from make_weave_library import WEAVES  # noqa: E402
for n, (_, block) in enumerate(WEAVES):
    seed("weave", "weave_%d.bin" % n, block)
seed("weave", "short.bin", WEAVES[0][1][:4200])

# Stored gradients: the shipped library's, one cut short and one whose
# count claims more colours than it holds.
from make_gradient_library import GRADIENTS  # noqa: E402
for n, (_, block) in enumerate(GRADIENTS):
    seed("gradient", "gradient_%d.bin" % n, block)
seed("gradient", "short.bin", GRADIENTS[2][1][:30])
seed("gradient", "count_beyond.bin", GRADIENTS[1][1][:4] + struct.pack(">h", 40) + GRADIENTS[1][1][6:])


# Movie files: a 20-byte header (count, height, width, byte-order mark,
# depth, header size, frame size) and the frames; little- and big-endian,
# and headers that disagree with their frames.
def frame_stack(count, height, width, depth, big=False, frame_size=None, header_size=20,
                frames=None):
    bpp = {1: 4, 2: 2, 3: 1, 4: 1}.get(depth, 1)
    frame_size = height * width * bpp if frame_size is None else frame_size
    order = ">" if big else "<"
    head = struct.pack(order + "ihhhhii", count, height, width, 0 if big else -1, depth,
                       header_size, frame_size)
    body = bytes((i * 37) & 0xFF for i in range(height * width * bpp * count)) if frames is None else frames
    return head + body


seed("frame_stack", "word_le.bin", frame_stack(2, 3, 4, 1))
seed("frame_stack", "grey_be.bin", frame_stack(3, 2, 5, 4, big=True))
seed("frame_stack", "rgb555_le.bin", frame_stack(1, 4, 4, 2))
seed("frame_stack", "cube_le.bin", frame_stack(2, 3, 3, 3))
seed("frame_stack", "frame_size_disagrees.bin", frame_stack(2, 3, 4, 1, frame_size=7))
seed("frame_stack", "frames_missing.bin", frame_stack(5, 3, 4, 1, frames=bytes(10)))
seed("frame_stack", "too_many_frames.bin", frame_stack(40000, 1, 1, 4, frames=b""))
seed("frame_stack", "short_header.bin", frame_stack(1, 1, 1, 1)[:12])

# The selectors' stored bytes: byte 0 picks a 'PIKT' (0) or a 'DDSS' (1).
seed("selector_records", "pikt_2x3.bin", bytes([0]) + struct.pack(">hhhh", 0, 0, 2, 3) +
     b"".join(struct.pack(">I", 0x00FF0000 + i) for i in range(6)))
seed("selector_records", "pikt_claims_too_much.bin",
     bytes([0]) + struct.pack(">hhhh", 0, 0, 100, 100) + bytes(8))
seed("selector_records", "ddss_mode3.bin", bytes([1]) + struct.pack(">Ihhhh", 3, 4, 4, 100, 200))
seed("selector_records", "ddss_mode4.bin", bytes([1]) + struct.pack(">Ihhhh", 4, 4, 4, 100, 200))

# 'Z7PA' palettes: a 146-byte header (id at 8, object count at 34, page count
# at 44, radio group count at 54, current page at 56), 154-byte radio groups,
# objects as a 76-byte header (id, kind, flags) and their kind's record, and
# 120-byte pages (id at 8, group count at 18, object count at 32).
def palette_object(kind, record_size, oid=1, flags=0):
    head = bytearray(76)
    struct.pack_into(">hhI", head, 0, oid, kind, flags)
    struct.pack_into(">8h", head, 12, 10, 10, 30, 60, 10, 10, 30, 60)
    return bytes(head) + bytes(record_size)


def compiled_palette(objects=(), groups=0, pages=(), current=0):
    head = bytearray(146)
    struct.pack_into(">h", head, 8, 7)
    struct.pack_into(">h", head, 34, len(objects))
    struct.pack_into(">h", head, 44, len(pages))
    struct.pack_into(">h", head, 54, groups)
    struct.pack_into(">h", head, 56, current)
    body = bytes(head) + bytes(154) * groups + b"".join(objects)
    for (pid, page_groups, page_objects) in pages:
        page = bytearray(120)
        struct.pack_into(">h", page, 8, pid)
        struct.pack_into(">h", page, 18, page_groups)
        struct.pack_into(">h", page, 32, len(page_objects))
        body += bytes(page) + bytes(154) * page_groups + b"".join(page_objects)
    return body


seed("compiled_palette", "empty.bin", compiled_palette())
seed("compiled_palette", "divider_and_page.bin",
     compiled_palette([palette_object(4, 0), palette_object(12, 206, 2)], 1,
                      [(3, 1, [palette_object(23, 202, 3)])], current=3))
seed("compiled_palette", "slider_edit_form.bin",
     compiled_palette([palette_object(8, 222, 1, 0x1000), palette_object(9, 220, 2)]))
seed("compiled_palette", "refused_kind.bin", compiled_palette([palette_object(28, 0)]))
seed("compiled_palette", "count_past_the_end.bin", compiled_palette([palette_object(11, 140)])[:200])
