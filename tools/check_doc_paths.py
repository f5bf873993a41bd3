#!/usr/bin/env python3
"""Fails on a repository path quoted in README.md or docs/*.md that is missing.

A path is quoted when it is a backticked span, a Markdown link target or a
word of running text that starts with a top-level folder (`tests/...`). A
span counts as a path when it is one word of path characters and either

  - starts with a top-level folder or file of the tree (`app/...`,
    `tests/...`, `CMakeLists.txt`): it must exist from the top of the tree;
  - or holds a slash, or ends in a source or text suffix (`models/CBrush.h`,
    `wiring.cpp`): a short form written below a folder the text has named,
    it must be the end of some path of the tree.

Link targets are resolved from the page's folder, as a Markdown viewer does.
Every built area (a bw_area of CMakeLists.txt with a source besides its
wiring, as cmake/Areas.cmake counts them) has its page, docs/<area>.md,
linked from docs/architecture.md.
Spans naming run-time places that are not in the tree (the build folders,
the installed layout, the user's folders) are left alone: see NOT_IN_TREE.

usage: check_doc_paths.py [source root]   (default: the folder above tools/)
"""

import os
import re
import sys

# Folders a page names that are made at build, install or run time.
NOT_IN_TREE = (
    "build/",
    "share/",
    "bin/",
    "Workspaces/",
    "Support/",
    "Fonts/",
    "reference-diffs/",
)
SKIP_DIRS = {".git", "build"}
# A bare name (no folder) is taken for a path only with a source suffix: the
# pages also name files the programs write (`ps_print0.ps`, `test_folders.txt`).
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".py", ".sh", ".cmake")
PATH_WORD = re.compile(r"^[A-Za-z0-9_.\-/]+$")
SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
PLAIN_WORD = re.compile(r"(?<![\w./-])[A-Za-z][A-Za-z0-9_.\-/]*/[A-Za-z0-9_.\-/]*")


def tree_paths(root):
    """Every file and folder of the tree, relative to the root (folders end in /)."""
    paths = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
        rel = os.path.relpath(folder, root)
        prefix = "" if rel == "." else rel + "/"
        for d in dirs:
            paths.add(prefix + d + "/")
        for f in files:
            paths.add(prefix + f)
    return paths


def strip_code_blocks(text):
    """The text with its indented and fenced code blocks blanked: commands and
    code shown there quote places outside the tree as often as in it."""
    out = []
    fenced = False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            out.append("")
        elif fenced or line.startswith("    ") and (not out or out[-1].strip() == "" or
                                                      out[-1].startswith("    ")):
            out.append("    ")
        else:
            out.append(line)
    return "\n".join(out)


def candidates(word, top_level):
    """The path a span names (without a trailing ':line'), or None for a span
    that is not a path."""
    if word.startswith("./"):
        word = word[2:]
    if not PATH_WORD.match(word) or word.startswith(("-", "/")) or "//" in word or ".." in word:
        return None
    if word.startswith(NOT_IN_TREE):
        return None
    first = word.split("/", 1)[0] + ("/" if "/" in word else "")
    if first in top_level:
        return word
    if "/" in word or word.endswith(SOURCE_SUFFIXES):
        return word
    return None


def plain_paths(line, top_level):
    """Paths written out of backticks that start with a folder of the tree
    (`tests/app/document/` in running text)."""
    prose = SPAN.sub(" ", LINK.sub("]", line))
    found = []
    for word in PLAIN_WORD.findall(prose):
        word = word.rstrip(".,:;")
        if "/" in word and word.split("/", 1)[0] + "/" in top_level:
            found.append(word)
    return found


def check_page(root, page, paths, top_level):
    with open(os.path.join(root, page), encoding="utf-8") as f:
        text = f.read()
    lines = strip_code_blocks(text).split("\n")
    missing = []
    for number, line in enumerate(lines, 1):
        for word in SPAN.findall(line) + plain_paths(line, top_level):
            path = candidates(word.strip(), top_level)
            if path is None:
                continue
            first = path.split("/", 1)[0] + ("/" if "/" in path else "")
            if first in top_level:
                found = path in paths or path + "/" in paths
            else:
                found = any(p == path or p.endswith("/" + path) or
                            p.endswith("/" + path + "/") for p in paths)
            if not found:
                missing.append((number, path))
        for target in LINK.findall(line):
            if "://" in target or target.startswith(("#", "mailto:")):
                continue
            target = target.split("#", 1)[0]
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), target))
            if not os.path.exists(os.path.join(root, resolved)):
                missing.append((number, target))
    return missing


AREA_CALL = re.compile(r"\bbw_area\(([^)]*)\)", re.DOTALL)


def built_areas(root):
    """The names of the areas with a source besides their wiring.cpp."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    names = []
    for call in AREA_CALL.findall(text):
        words = call.split()
        name, folder, rest = words[0], words[1], words[2:]
        excluded = set()
        if "EXCLUDE" in rest:
            for w in rest[rest.index("EXCLUDE") + 1:]:
                if w in ("RECURSE", "USES"):
                    break
                excluded.add(w)
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        if "RECURSE" in rest:
            files = [os.path.relpath(os.path.join(d, f), top)
                     for d, _, fs in os.walk(top) for f in fs]
        else:
            files = os.listdir(top)
        if any(f.endswith((".cpp", ".c")) and os.path.basename(f) != "wiring.cpp" and
               f not in excluded for f in files):
            names.append(name)
    return names


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = tree_paths(root)
    top_level = {p for p in paths if p.count("/") == 0 or (p.count("/") == 1 and p.endswith("/"))}
    pages = ["README.md"] + sorted(
        "docs/" + n for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    failures = 0
    for page in pages:
        for number, path in check_page(root, page, paths, top_level):
            print(f"check_doc_paths: {page}:{number}: `{path}` is not in the tree", file=sys.stderr)
            failures += 1
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
        linked = set(LINK.findall(f.read()))
    for area in built_areas(root):
        if not os.path.exists(os.path.join(root, "docs", area + ".md")):
            print(f"check_doc_paths: built area {area} has no page docs/{area}.md", file=sys.stderr)
            failures += 1
        elif area + ".md" not in linked:
            print(f"check_doc_paths: docs/architecture.md does not link docs/{area}.md",
                  file=sys.stderr)
            failures += 1
    if failures:
        print(f"check_doc_paths: {failures} missing path(s) or page(s)", file=sys.stderr)
        return 1
    print(f"check_doc_paths: every quoted path of {len(pages)} page(s) is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
