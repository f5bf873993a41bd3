#!/usr/bin/env python3
"""Writes the application's default weave library, resources/Weaves: a
data-fork resource file of 'WEAV' items (6,420 bytes each, big-endian),
named after the weaves. The first is the default weave itself, so that the
library's first choice looks like a new weave.

Run it after changing it and commit what it writes; --check compares the
file with what it would write (the content test)."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_resources import generated_file_main, resource_file  # noqa: E402

COLOUR_KEYS = b".KWROYLGCBPM"
PALETTE = [0x000000, 0xFFFFFF, 0xFF0000, 0xFF8000, 0xFFFF00, 0x80FF00,
           0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF]
FLAT, SHADED = 1, 2


def text(expression):
    data = expression.encode("mac_roman")
    assert len(data) < 1024
    return data + b"\0" * (1024 - len(data))


def twill(shafts, raised):
    """Treadle t raises shaft (t + k) mod shafts for each k of `raised`."""
    rows = []
    for t in range(32):
        row = bytearray(32)
        if t < shafts:
            for k in raised:
                row[(t + k) % shafts] = 1
        rows.append(bytes(row))
    return b"".join(rows)


def weave(style, sizes, threading, warp_colours, treadling, weft_colours, shafts, tie_up,
          background=0x80808080):
    block = struct.pack(">6h", style, 3, *sizes)
    block += text(threading) + text(warp_colours) + text(treadling) + text(weft_colours)
    block += struct.pack(">hh", shafts, shafts) + tie_up
    block += struct.pack(">I", background)
    block += COLOUR_KEYS + b"\0" * (256 - len(COLOUR_KEYS))
    block += b"".join(struct.pack(">I", c) for c in PALETTE + [0] * (256 - len(PALETTE)))
    assert len(block) == 6420
    return block


WEAVES = [
    # The default weave: a 1/2 twill (treadle t raises shafts t, t+1, t+3).
    ("Twill", weave(FLAT, (2, 1, 2, 1), "1-8 -> 400", "K -> 400", "1-8 -> 400", "W -> 400",
                    8, twill(8, (0, 1, 3)))),
    ("Plain Weave", weave(SHADED, (3, 1, 3, 1), "12 -> 400", "B -> 400", "12 -> 400", "Y -> 400",
                          2, twill(2, (0,)))),
    ("Pointed Twill", weave(SHADED, (2, 1, 2, 1), "(1-4|) -> 400", "R -> 400", "(1-4|) -> 400",
                            "W -> 400", 4, twill(4, (0, 1)))),
    ("Tartan", weave(FLAT, (2, 0, 2, 0), "1-4 -> 400", "[G 8, K 2, B 6, K 2, R 4] -> 400",
                     "1-4 -> 400", "[G 8, K 2, B 6, K 2, R 4] -> 400", 4, twill(4, (0, 1)))),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    generated_file_main("make_weave_library.py", os.path.join(root, "resources", "Weaves"),
                        lambda: resource_file([(b"WEAV", 128 + i, data, name)
                                               for i, (name, data) in enumerate(WEAVES)]))


if __name__ == "__main__":
    main()
