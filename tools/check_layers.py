#!/usr/bin/env python3
"""Holds every #include to the graph of areas that CMakeLists.txt declares.

Each bw_area(<name> <dir> ... USES <areas>) line of CMakeLists.txt names the
areas whose headers the area's files may include. This check fails when

  - a file includes a header of an area its own area does not list in USES;
  - an area lists an area in USES that none of its files includes (it would
    link a library it does not use);
  - USES names an unknown area, or the graph has a cycle;
  - production code outside an area's wiring.cpp installs a seam table
    (bw::seams::install): each owner installs its tables from its wiring;
  - in an area that orders its sub-folders (bw_area(... LAYERS a b c ...),
    lowest first), a file includes a header of a later sub-folder or of the
    area's own top folder, or the area has a sub-folder its LAYERS omit.
    The top folder's files (the area's wiring and start-up) sit above every
    sub-folder;
  - two headers of the tree share a basename (an area's wiring header is
    <area>_wiring.h for that reason).

A file belongs to the most specific area whose folder holds it (a sub-area
such as app/effects/classic is an area of its own). tests/, bench/, fuzz/ and
tools/ may include anything.

usage: check_layers.py [source root]   (default: the folder above tools/)
       check_layers.py --graph [root]  prints who uses whom, one area a line
"""

import os
import re
import sys

EXEMPT = ("tests/", "bench/", "tools/", "fuzz/", "build/", ".git/")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")

AREA_CALL = re.compile(r"\bbw_area\(([^)]*)\)", re.DOTALL)
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SEAM_INSTALL = re.compile(r"^(?!\s*//).*\bseams::install\(", re.MULTILINE)
KEYWORDS = ("RECURSE", "EXCLUDE", "USES", "LAYERS", "TABLES_PENDING")


def read_area_calls(root):
    """[(name, folder, [used areas], [layers])] in the order of CMakeLists.txt."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    areas = []
    for call in AREA_CALL.findall(text):
        words = call.split()
        name, folder = words[0], words[1].rstrip("/")
        lists, section = {"USES": [], "LAYERS": []}, None
        for word in words[2:]:
            if word in KEYWORDS:
                section = word
            elif section in lists:
                lists[section].append(word)
        areas.append((name, folder, lists["USES"], lists["LAYERS"]))
    return areas


def read_areas(root):
    """[(name, folder, [used areas])] in the order of CMakeLists.txt."""
    return [(name, folder, uses) for name, folder, uses, _ in read_area_calls(root)]


def layer_of(path, folder, layers):
    """The rank of `path` among its area's ordered sub-folders: len(layers)
    for a file of the area's top folder, None for an unlisted sub-folder."""
    rest = path[len(folder) + 1:]
    if "/" not in rest:
        return len(layers)
    sub = rest.split("/", 1)[0]
    return layers.index(sub) if sub in layers else None


def layer_problems(root, areas_with_layers, areas):
    """Includes against the order of an area's sub-folders."""
    found = []
    for name, folder, _, layers in areas_with_layers:
        if not layers:
            continue
        base = os.path.join(root, folder)
        for sub in sorted(os.listdir(base)):
            if os.path.isdir(os.path.join(base, sub)) and sub not in layers:
                found.append(f"{folder}/{sub} is a sub-folder of {name} that its LAYERS"
                             f" in CMakeLists.txt do not place")
        for missing in (layer for layer in layers if not os.path.isdir(os.path.join(base, layer))):
            found.append(f"{name} places {missing} in its LAYERS, but {folder}/{missing}"
                         f" is not a folder")
        for here, dirs, files in os.walk(base):
            dirs.sort()
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(here, file_name), root)
                if area_of(rel, areas) != name:
                    continue
                own = layer_of(rel, folder, layers)
                if own is None:
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE_LINE.findall(text):
                    target = resolve(root, rel, header)
                    if area_of(target, areas) != name:
                        continue
                    theirs = layer_of(target, folder, layers)
                    if theirs is not None and theirs > own:
                        above = layers[theirs] if theirs < len(layers) else "the top folder"
                        found.append(f"{rel} includes {target}: {above} sits above"
                                     f" {layers[own]} in the LAYERS of {name}")
    return found


def area_of(path, areas):
    """The name of the most specific area holding `path`, or None."""
    best = None
    for name, folder, _ in areas:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
            best = (name, folder)
    return best[0] if best else None


def resolve(root, including, header):
    """The include as a path from the root: beside the including file first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), header))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(header)


def graph_problems(areas):
    found = []
    known = {}
    for rank, (name, _, uses) in enumerate(areas):
        for used in uses:
            if used not in known:
                found.append(f"{name} uses {used}, which no earlier bw_area line defines")
            elif used == name:
                found.append(f"{name} uses itself")
        known[name] = rank
    # The order of definition already rules out cycles; check them anyway, so
    # that a reordering of the check's input cannot hide one.
    edges = {name: set(uses) for name, _, uses in areas}
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                found.append("cycle: " + " -> ".join(path + [node, nxt]))
            elif nxt in edges and state.get(nxt) is None:
                visit(nxt, path + [node])
        state[node] = 2

    for name in edges:
        if state.get(name) is None:
            visit(name, [])
    return found


stray_installs = []


def included_areas(root, areas):
    """{area: {used area: first (file, header) that includes it}}."""
    seen = {name: {} for name, _, _ in areas}
    stray_installs.clear()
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
            if name != "wiring.cpp" and rel != "platform/os/seams.h":
                for m in SEAM_INSTALL.finditer(text):
                    line = text.count("\n", 0, m.start()) + 1
                    stray_installs.append(f"{rel}:{line}: installs a seam table outside its"
                                          f" area's wiring.cpp")
            for header in INCLUDE_LINE.findall(text):
                target = resolve(root, rel, header)
                theirs = area_of(target, areas)
                if theirs is not None and theirs != own:
                    seen[own].setdefault(theirs, (rel, target))
    return seen


def duplicate_headers(root):
    """Headers that share a basename with another header of the tree: an
    include written beside its file, or a search by name, would find the
    wrong one."""
    by_name = {}
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        rel_folder = "" if rel_folder == "." else rel_folder + "/"
        if rel_folder.startswith(("build/", ".git/")):
            dirs[:] = []
            continue
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".hpp")):
                by_name.setdefault(name, []).append(rel_folder + name)
    return [f"{name} is the name of {len(paths)} headers: {' '.join(paths)}"
            for name, paths in sorted(by_name.items()) if len(paths) > 1]


def violations(root):
    calls = read_area_calls(root)
    areas = [(name, folder, uses) for name, folder, uses, _ in calls]
    found = graph_problems(areas)
    seen = included_areas(root, areas)
    found.extend(stray_installs)
    found.extend(layer_problems(root, calls, areas))
    found.extend(duplicate_headers(root))
    for name, _, uses in areas:
        for theirs, (rel, target) in sorted(seen[name].items()):
            if theirs not in uses:
                found.append(
                    f"{rel} ({name}) includes {target} ({theirs}),"
                    f" but {name} does not use {theirs} (USES in CMakeLists.txt)"
                )
        for used in uses:
            if used not in seen[name]:
                found.append(f"{name} uses {used} in CMakeLists.txt, but no file of {name}"
                             f" includes a header of {used}")
    return found


def main():
    args = sys.argv[1:]
    show_graph = bool(args) and args[0] == "--graph"
    if show_graph:
        args = args[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    root = args[0] if args else os.path.dirname(here)
    if show_graph:
        for name, _, uses in read_areas(root):
            print(f"{name}: {' '.join(uses)}" if uses else f"{name}:")
        return 0
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} problem(s) with the graph of areas")
        return 1
    print("layers: every include follows the graph of areas")
    return 0


if __name__ == "__main__":
    sys.exit(main())
