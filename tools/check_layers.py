#!/usr/bin/env python3
"""Fails when a source file includes a header of an area below it.

The areas and their order are the bw_area lines of CMakeLists.txt: an area may
include headers of every area listed before it, never of one listed after it.
A file belongs to the most specific area whose folder holds it (a sub-area
such as app/framework/widgets, or a sub-library of app/document, is an area of
its own). tests/, bench/ and tools/ may include anything.

usage: check_layers.py [source root]   (default: the folder above tools/)
"""

import os
import re
import sys

# Upward includes tolerated while a change under way removes them; each entry
# is (including file, included header). Keep it empty.
ALLOWED = set()

EXEMPT = ("tests/", "bench/", "tools/", "build/", ".git/")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")

AREA_LINE = re.compile(r"^\s*bw_area\(\s*([^\s)]+)\s+([^\s)]+)", re.MULTILINE)
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def read_areas(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    return [(name, folder.rstrip("/")) for name, folder in AREA_LINE.findall(text)]


def area_of(path, areas):
    """(rank, name) of the most specific area holding `path`, or None."""
    best = None
    for rank, (name, folder) in enumerate(areas):
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best[2])):
            best = (rank, name, folder)
    return best[:2] if best else None


def resolve(root, including, header):
    """The include as a path from the root: beside the including file first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), header))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(header)


def violations(root):
    areas = read_areas(root)
    found = []
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        rel_folder = "" if rel_folder == "." else rel_folder + "/"
        if rel_folder.startswith(EXEMPT):
            dirs[:] = []
            continue
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = rel_folder + name
            own = area_of(rel, areas)
            if own is None:
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for header in INCLUDE_LINE.findall(text):
                target = resolve(root, rel, header)
                theirs = area_of(target, areas)
                if theirs is None or theirs[0] <= own[0] or (rel, target) in ALLOWED:
                    continue
                found.append(
                    f"{rel} ({own[1]}) includes {target} ({theirs[1]}),"
                    " which comes later in CMakeLists.txt"
                )
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} upward include(s): a lower area reaches a higher one through a seam")
        return 1
    print("layers: no upward includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
