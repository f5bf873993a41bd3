#!/usr/bin/env python3
"""Fails on a `case <number>:` label in app/ and BrushEngine/, and on more
bare comparisons of a named-family field with a number than the ceiling.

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

The same holds for the fields that name a family (`dab_type`, `kind`,
`type`, `mode`): `v.dab_type == 4`, `kind != 2`, `0 == mode` and a
designated `.type = 3` initialiser spell a family's value in a number. Such
comparisons are counted, and the count may not rise above the ceiling the
allow-list's "family comparisons: N" line holds; lower the ceiling with the
change that names more of them. `--list` prints each one.

usage: check_case_literals.py [--list] [source root]   (default: the folder above tools/)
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
# The fields whose numbers are a family's values.
FAMILY_FIELDS = ("dab_type", "kind", "type", "mode")
_FIELD = r"(?<!\w)(?:" + "|".join(FAMILY_FIELDS) + r")(?:\(\))?"
_LITERAL = r"-?\s*(?:0[xX][0-9a-fA-F']+|[0-9][0-9']*)[uUlL]*"
FAMILY_COMPARISON = re.compile(
    _FIELD + r"\s*[!=]=\s*" + _LITERAL + r"(?![\w.'])"
    r"|(?<![\w.'])" + _LITERAL + r"\s*[!=]=\s*(?:[A-Za-z_]\w*(?:\(\))?(?:\.|->))*"
    + _FIELD + r"(?![\w(])"
    r"|(?:^|[{,(])\s*\.type\s*=\s*" + _LITERAL + r"\s*(?=[,}]|$)"
)
CEILING = re.compile(r"^\s*family comparisons:\s*(\d+)\b")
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


def source_files(root):
    """(path relative to root, code lines) of every source file under ROOTS."""
    for top in ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    yield rel, code_lines(f.read())


def find_labels(root):
    """{(path, line): label text} of every number label under ROOTS."""
    found = {}
    for rel, lines in source_files(root):
        for number, line in enumerate(lines, start=1):
            match = CASE_LITERAL.search(line)
            if match:
                found[(rel, number)] = match.group(0).strip()
    return found


def find_family_comparisons(root):
    """[(path, line, text)] of every bare comparison of a named-family field."""
    found = []
    for rel, lines in source_files(root):
        for number, line in enumerate(lines, start=1):
            for match in FAMILY_COMPARISON.finditer(line):
                found.append((rel, number, match.group(0).strip(" ,{(")))
    return found


def read_allow_list(root):
    """([(path, line or None, list line)], comparison ceiling or None, problems)."""
    entries, problems, ceiling = [], [], None
    path = os.path.join(root, ALLOW_LIST)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, start=1):
            text = raw.split("#", 1)[0].strip()
            if not text or text.startswith("["):
                continue
            where = f"{ALLOW_LIST}:{number}"
            limit = CEILING.match(text)
            if limit:
                ceiling = int(limit.group(1))
                continue
            file, _, line = text.partition(":")
            if line and "#" not in raw:
                problems.append(f"{where}: a line entry needs a comment saying why the number stays")
            if line and not line.isdigit():
                problems.append(f"{where}: '{text}' is neither a file nor file:line")
                continue
            entries.append((file, int(line) if line else None, where))
    return entries, ceiling, problems


def main():
    args = sys.argv[1:]
    listing = "--list" in args
    args = [a for a in args if a != "--list"]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    labels = find_labels(root)
    comparisons = find_family_comparisons(root)
    entries, ceiling, problems = read_allow_list(root)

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

    fields = "/".join(FAMILY_FIELDS)
    over = ceiling is None or len(comparisons) > ceiling
    if listing or over:
        for file, line, text in comparisons:
            print(f"{file}:{line}: '{text}' compares a {fields} field with a bare number")
    if ceiling is None:
        problems.append(f"{ALLOW_LIST}: no 'family comparisons: N' ceiling")
    elif over:
        problems.append(f"{len(comparisons)} bare comparison(s) of a {fields} field, above the "
                        f"ceiling of {ceiling}; name the values")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s); see {ALLOW_LIST} for the numbers that may stay")
        return 1
    print(f"{len(labels)} number label(s), all listed in {ALLOW_LIST}; "
          f"{len(comparisons)} bare family comparison(s), ceiling {ceiling}")
    if len(comparisons) < ceiling:
        print(f"lower the ceiling in {ALLOW_LIST} to {len(comparisons)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
