#!/usr/bin/env python3
"""Writes the nib (".nib") and stroke (".stk") previews of the shipped brush
library beside its variant files.

A variant list shows each variant's previews; the list takes them from the
user's brush folder, else from the application's, else renders them into the
user's folder. Shipping them spares a first start (and every category a
painter first opens) the renders. The previews are the program's own: this
runs the built program headless in a scratch home, once per category to make
it current (which renders its nib previews), then once more so that the next
start lists it outside a script (which renders its stroke previews), and
copies what it wrote. Run it again after a variant's settings change:

    python3 tools/make_brush_previews.py [path/to/brushwerk]

(default: build/release/brushwerk). `--check` compares the shipped previews
with freshly rendered ones instead and exits 1 when they differ: nib previews
byte for byte, stroke previews by being there (a stroke's bristles draw from
the random sequences, which a start seeds from the clock).
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY = "Brushwerk Brushes"
SHIPPED = os.path.join(ROOT, "resources", "Brushes", LIBRARY)
SUFFIXES = (".nib", ".stk")


def run(program, resources, home, work, script_text):
    script = os.path.join(work, "script.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write(script_text)
    env = dict(os.environ, OMP_NUM_THREADS="1", ASAN_OPTIONS="detect_leaks=0",
               BRUSHWERK_RESOURCES=resources)
    subprocess.run([program, "--headless", "--home", home, "--script", script,
                    "--quit-when-idle"], cwd=work, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def categories():
    for name in sorted(os.listdir(SHIPPED)):
        folder = os.path.join(SHIPPED, name)
        if not os.path.isdir(folder):
            continue
        variants = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".xml"))
        if variants:
            yield name, variants


def render(program, out):
    """Renders every category's previews into the folder `out`."""
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        # The resources without the shipped previews, which would be read
        # rather than rendered.
        resources = os.path.join(work, "resources")
        shutil.copytree(os.path.join(ROOT, "resources"), resources,
                        ignore=shutil.ignore_patterns(*("*" + s for s in SUFFIXES)))
        for category, variants in categories():
            run(program, resources, home, work,
                "new width 64 height 64 resolution 72.00000 width_unit 1 height_unit 1 "
                "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
                f'variant "{LIBRARY}" "{category}" "{variants[0]}"\n')
            run(program, resources, home, work, "")
        user = None
        for top, _, files in os.walk(home):
            if os.path.basename(top) == LIBRARY and os.path.basename(os.path.dirname(top)) == "Brushes":
                user = top
        if user is None:
            sys.exit("the program wrote no brush folder")
        if not any(f.endswith(".nib") for _, _, files in os.walk(user) for f in files):
            sys.exit("the program rendered no previews")
        for category, variants in categories():
            os.makedirs(os.path.join(out, category), exist_ok=True)
            for variant in variants:
                for suffix in SUFFIXES:
                    # A variant whose pen needs its own captured dab while it is
                    # not current gets no stroke preview: none is shipped.
                    made = os.path.join(user, category, variant + suffix)
                    if os.path.exists(made):
                        shutil.copyfile(made, os.path.join(out, category, variant + suffix))


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    check = "--check" in sys.argv[1:]
    program = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "release", "brushwerk"))
    if not os.path.exists(program):
        sys.exit(f"no program at {program}")
    with tempfile.TemporaryDirectory() as out:
        render(program, out)
        differ = []
        for category, variants in categories():
            for variant in variants:
                for suffix in SUFFIXES:
                    made = os.path.join(out, category, variant + suffix)
                    shipped = os.path.join(SHIPPED, category, variant + suffix)
                    if not os.path.exists(made):
                        if os.path.exists(shipped):
                            differ.append(f"{category}/{variant}{suffix} (not rendered)")
                        continue
                    if check:
                        if not os.path.exists(shipped) or (
                                suffix == ".nib" and not filecmp.cmp(made, shipped, shallow=False)):
                            differ.append(f"{category}/{variant}{suffix}")
                    else:
                        shutil.copyfile(made, shipped)
        if differ:
            print("previews differ from the program's:", *differ, sep="\n  ")
            sys.exit(1)


if __name__ == "__main__":
    main()
