#!/usr/bin/env python3
"""Runs clang-tidy over the project's own sources and holds its findings to a
baseline that may only shrink.

The checks are those of the repository's .clang-tidy. The sources are the
libraries of every area and the command-line tools (not the tests, benchmarks
or fuzz targets), taken from the build folder's compile_commands.json: with
BW_UNITY=ON that is one entry per unity batch (55 today), each parsing the
shared headers once for all the sources it holds.
Every source of the tree a batch includes is checked, headers included.

A finding is its file, its check and its message, counted per file: no line
numbers, so an edit elsewhere in a file does not move it. The check fails

  - on a finding the baseline does not hold (a new fault: mend it, or, when
    it is a false alarm, say why in a NOLINT comment at its line);
  - on a baseline entry no longer found (a fault mended: run with --update
    and commit the smaller baseline).

usage: check_tidy.py BUILD_DIR [--jobs N] [--update] [--only DIR...]
  BUILD_DIR   a configured build folder with compile_commands.json
  --jobs N    clang-tidy processes at once (default: the cores, at most 8)
  --update    rewrite tools/tidy_baseline.txt with today's findings
  --only DIR  check only the batches of these source folders (app/fileio ...)
Exit 77 (skipped) when clang-tidy is not installed.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINE = os.path.join(ROOT, "tools", "tidy_baseline.txt")
SOURCE_DIRS = ("platform", "foundation", "rip", "BrushEngine", "app", "tools")
# The command-line tools' targets; every library target is bw_<area>.
TOOL_TARGETS = ("fmtcli", "printcli", "rifdump", "scripttool")
FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[([\w.,-]+)\]$")


def own_target(entry_file):
    """True for a compile entry of an area library or a tool: a unity batch of
    its target, or one of its sources compiled alone."""
    m = re.search(r"/CMakeFiles/([\w.-]+)\.dir/Unity/", entry_file)
    if m:
        target = m.group(1)
        return target.startswith("bw_") and target not in (
            "bw_test_support", "bw_reference_harness", "bw_fuzz_support",
            "bw_fuzz_replay_main") or target in TOOL_TARGETS
    rel = os.path.relpath(entry_file, ROOT)
    return rel.split(os.sep, 1)[0] in SOURCE_DIRS


def batch_sources(entry_file):
    """The tree's sources a compile entry compiles (a batch's includes)."""
    if "/Unity/" not in entry_file:
        return [os.path.relpath(entry_file, ROOT)]
    with open(entry_file, encoding="utf-8") as f:
        return [os.path.relpath(p, ROOT) for p in re.findall(r'#include "([^"]+)"', f.read())]


def run_one(tidy, build_dir, entry_file):
    header_filter = "^" + re.escape(ROOT + "/") + "(" + "|".join(SOURCE_DIRS) + ")/"
    cmd = [tidy, "-p", build_dir, "--quiet", "--header-filter=" + header_filter,
           # The compile lines are g++'s: clang does not know some of its warnings.
           "--extra-arg=-Wno-unknown-warning-option", entry_file]
    started = time.monotonic()
    proc = subprocess.run(cmd, capture_output=True, text=True)
    return entry_file, proc.stdout, proc.stderr, proc.returncode, time.monotonic() - started


def findings_of(output):
    """{(file, check, message)} of one clang-tidy output, each place once."""
    found = set()
    for line in output.splitlines():
        m = FINDING.match(line)
        if not m:
            continue
        path, line_no, col, message, checks = m.groups()
        rel = os.path.relpath(os.path.realpath(path), ROOT)
        if rel.startswith("..") or rel.split(os.sep, 1)[0] not in SOURCE_DIRS:
            continue
        for check in checks.split(","):
            found.add((rel, int(line_no), int(col), check, message))
    return found


def read_baseline():
    counts = collections.Counter()
    if not os.path.exists(BASELINE):
        return counts
    with open(BASELINE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            count, file, check, message = line.split("\t", 3)
            counts[(file, check, message)] = int(count)
    return counts


def write_baseline(counts):
    with open(BASELINE, "w", encoding="utf-8") as f:
        f.write("# clang-tidy findings not mended yet (tools/check_tidy.py --update writes it).\n"
                "# count<TAB>file<TAB>check<TAB>message; this list may only shrink.\n")
        for (file, check, message), n in sorted(counts.items()):
            f.write(f"{n}\t{file}\t{check}\t{message}\n")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    ap.add_argument("build_dir")
    ap.add_argument("--jobs", type=int, default=min(os.cpu_count() or 1, 8))
    ap.add_argument("--update", action="store_true")
    ap.add_argument("--only", nargs="*", default=None)
    args = ap.parse_args(argv[1:])

    tidy = shutil.which("clang-tidy")
    if not tidy:
        print("check_tidy: clang-tidy is not installed (Debian package clang-tidy); skipped",
              file=sys.stderr)
        return 77
    db = os.path.join(args.build_dir, "compile_commands.json")
    try:
        with open(db, encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        print(f"check_tidy: {db}: {e}", file=sys.stderr)
        return 2

    files = sorted({e["file"] for e in entries if own_target(e["file"])})
    if args.only is not None:
        only = tuple(d.rstrip("/") + "/" for d in args.only)
        files = [f for f in files if any(s.startswith(only) for s in batch_sources(f))]
    if not files:
        print(f"check_tidy: {db}: no compile entry of the project's sources"
              + (" below " + " ".join(args.only) if args.only is not None else ""), file=sys.stderr)
        return 2
    checked = set()
    for f in files:
        checked.update(batch_sources(f))

    started = time.monotonic()
    places = set()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        for entry, out, err, rc, _ in pool.map(lambda f: run_one(tidy, args.build_dir, f), files):
            places |= findings_of(out)
            # clang-tidy exits non-zero for a compile error, which hides findings.
            if rc != 0 and "error:" in (out + err):
                failed.append((entry, (out + err).strip().splitlines()[-5:]))
    elapsed = time.monotonic() - started

    current = collections.Counter((p[0], p[3], p[4]) for p in places)
    baseline = read_baseline()
    if args.only is not None:
        # A partial run answers for the sources it checked, and for the headers
        # they include only as far as new findings go: a header's other
        # findings may come from batches that did not run.
        seen_files = checked | {k[0] for k in current}
        baseline = collections.Counter({k: n for k, n in baseline.items() if k[0] in seen_files})

    for entry, tail in failed:
        print(f"check_tidy: {entry}: clang-tidy could not compile it:", file=sys.stderr)
        for line in tail:
            print("    " + line, file=sys.stderr)
    if args.update:
        if args.only is not None:
            print("check_tidy: --update needs a full run", file=sys.stderr)
            return 2
        write_baseline(current)
        print(f"check_tidy: baseline written, {sum(current.values())} finding(s) "
              f"in {len(files)} compile(s), {elapsed:.0f} s")
        return 1 if failed else 0

    new = []
    for (file, check, message), n in sorted(current.items()):
        if n > baseline.get((file, check, message), 0):
            lines = sorted(p[1] for p in places if (p[0], p[3], p[4]) == (file, check, message))
            new.append(f"{file}:{','.join(map(str, lines))}: {message} [{check}]")
    gone = [f"{file}: {message} [{check}]" for (file, check, message), n in sorted(baseline.items())
            if current.get((file, check, message), 0) < n and (args.only is None or file in checked)]
    for line in new:
        print(f"check_tidy: new finding: {line}", file=sys.stderr)
    for line in gone:
        print(f"check_tidy: no longer found (shrink the baseline with --update): {line}",
              file=sys.stderr)
    print(f"check_tidy: {len(files)} compile(s), {sum(current.values())} finding(s), "
          f"{len(new)} new, {len(gone)} gone from the baseline, {elapsed:.0f} s")
    return 1 if new or gone or failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
