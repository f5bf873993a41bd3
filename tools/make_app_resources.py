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

Usage: tools/make_app_resources.py [output path]
"""
import os
import struct
import sys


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


def resource_file(resources):
    """resources: list of (type bytes, id, data)."""
    data_offset = 256
    data = b""
    refs = {}
    for rtype, rid, payload in resources:
        refs.setdefault(rtype, []).append((rid, len(data)))
        data += struct.pack(">I", len(payload)) + payload
    types = sorted(refs)
    type_list = struct.pack(">h", len(types) - 1)
    ref_lists = b""
    ref_base = 2 + 8 * len(types)
    for t in types:
        type_list += t + struct.pack(">hH", len(refs[t]) - 1, ref_base + len(ref_lists))
        for rid, off in refs[t]:
            ref_lists += struct.pack(">hhI", rid, -1, off & 0xFFFFFF) + b"\0\0\0\0"
    map_header_len = 28
    map_body = type_list + ref_lists
    map_length = map_header_len + len(map_body)
    map_offset = data_offset + len(data)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_length)
    # header copy, handle, file reference, attributes, then the two list offsets
    res_map = header + b"\0" * 8 + struct.pack(">HH", map_header_len, map_length) + map_body
    return header + b"\0" * (data_offset - 16) + data + res_map


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "Brushwerk.rsrc")
    blob = resource_file([(b"PST2", 1, bristle_pattern())])
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(blob)
    os.replace(tmp, path)


if __name__ == "__main__":
    main()
