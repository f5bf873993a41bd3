#!/usr/bin/env python3
"""Fails on a `case <number>:` label in app/ and BrushEngine/.

A switch over tool ids, condition ids, record types, panels, alerts or dab
types names its values through the family's enum; a bare number there hides
which family it is and lets a value of another family slip in unnoticed.
Some numbers are the documentation themselves (the byte values of a file
format, a format's tag numbers): those are listed, one file:line each with
the reason, in tools/case_literals_allowed.txt. A file may be listed whole
in the list's "not yet converted" section while its switches wait for
their names.

Character literals (`case '&':`) are names in their own right and are not
reported.

The check also fails on a listed entry that no longer holds a number label,
so that the list only shrinks as switches get their names.

usage: check_case_literals.py [source root]   (default: the folder above tools/)
"""

import os
import re
import sys

ROOTS = ("app", "BrushEngine")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
ALLOW_LIST = os.path.join("tools", "case_literals_allowed.txt")

NUMBER = r"[-+]?\s*(?:0[xX][0-9a-fA-F']+|[0-9][0-9']*)[uUlL]*"
# `case 3:`, `case -1:`, `case (3):`, `case int16_t(3):`, `case 1 ... 4:`
CASE_LITERAL = re.compile(
    r"\bcase\s+(?:(?:[A-Za-z_][\w:]*\s*)?\(\s*" + NUMBER + r"\s*\)|" + NUMBER + r")"
    r"\s*(?::(?!:)|\.\.\.)"
)
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.DOTALL)
LINE_COMMENT = re.compile(r"//.*")
STRING = re.compile(r'"(?:\\.|[^"\\])*"')


def code_lines(text):
    """The file's lines with comments and string literals blanked."""
    text = BLOCK_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    lines = []
    for line in text.split("\n"):
        line = STRING.sub('""', line)
        lines.append(LINE_COMMENT.sub("", line))
    return lines


def find_labels(root):
    """{(path, line): label text} of every number label under ROOTS."""
    found = {}
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    lines = code_lines(f.read())
                for number, line in enumerate(lines, start=1):
                    match = CASE_LITERAL.search(line)
                    if match:
                        found[(rel, number)] = match.group(0).strip()
    return found


def read_allow_list(root):
    """([(path, line or None, list line)], problems)."""
    entries, problems = [], []
    path = os.path.join(root, ALLOW_LIST)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, start=1):
            text = raw.split("#", 1)[0].strip()
            if not text or text.startswith("["):
                continue
            where = f"{ALLOW_LIST}:{number}"
            file, _, line = text.partition(":")
            if line and "#" not in raw:
                problems.append(f"{where}: a line entry needs a comment saying why the number stays")
            if line and not line.isdigit():
                problems.append(f"{where}: '{text}' is neither a file nor file:line")
                continue
            entries.append((file, int(line) if line else None, where))
    return entries, problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    labels = find_labels(root)
    entries, problems = read_allow_list(root)

    whole_files = {file for file, line, _ in entries if line is None}
    lines = {(file, line) for file, line, _ in entries if line is not None}
    for file, line, where in entries:
        if line is None:
            if not any(f == file for f, _ in labels):
                problems.append(f"{where}: {file} has no number label any more; drop the entry")
        elif (file, line) not in labels:
            problems.append(f"{where}: {file}:{line} holds no number label; drop or move the entry")
        elif file in whole_files:
            problems.append(f"{where}: {file} is listed whole and by line")

    for (file, line), label in sorted(labels.items()):
        if file in whole_files or (file, line) in lines:
            continue
        problems.append(f"{file}:{line}: '{label}' switches on a bare number; name the value")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s); see {ALLOW_LIST} for the numbers that may stay")
        return 1
    print(f"{len(labels)} number label(s), all listed in {ALLOW_LIST}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
