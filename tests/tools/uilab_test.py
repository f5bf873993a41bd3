#!/usr/bin/env python3
"""uilab as a user runs it: a layout's controls where the placement puts
them, nothing for an unregistered tag, drawn buttons in the screenshot, the
registered tags, a button's events under played input on the virtual clock,
and the exit status of bad input."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

UILAB = sys.argv[1]

LAYOUT = """<brushwerk-ui>
  <container x="30" y="40" width="200" height="100">
    <button image-button-type="pushbutton" x="10" y="20" width="70" height="20"/>
    <button image-button-type="iconic" bg-color="0xff0000ff" mac-bg-color="%s"
            x="100" y="10" width="40" height="30"/>
  </container>
  <no-such-tag x="1" y="1" width="5" height="5"/>
</brushwerk-ui>
"""


def png_pixels(path):
    """Rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6)
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


EVENTS_LAYOUT = """<brushwerk-ui>
  <button image-button-type="iconic" behaviour="drag-drop" hold-time="%s" interval-time="%s"
          x="100" y="10" width="40" height="30"/>
</brushwerk-ui>
"""

# Input, the hold and interval times, and the events it gives (button 1).
EVENT_CASES = [
    ("down 120 25\nup 120 25\n", -1, 0, ["0 OnPress", "0 OnRelease", "0 OnClick"]),
    ("down 120 25\nmove 130 25\nup 130 25\n", -1, 0, ["0 OnBeginDrag"]),
    ("down 120 25\nmove 129 25\nup 129 25\n", -1, 0, ["0 OnPress", "0 OnRelease", "0 OnClick"]),
    ("# a double click\ncount 2\ndown 120 25\nup 120 25\n", -1, 0, ["0 OnDoubleClick"]),
    ("down 120 25\nwait 600\nup 120 25\n", 500, 0,
     ["0 OnPress", "500 OnClickAndHold", "600 OnRelease"]),
    ("down 120 25\nwait 950\nup 120 25\n", 500, 100,
     ["0 OnPress"] + ["%d OnClickAndHold" % t for t in (500, 600, 700, 800, 900)] +
     ["950 OnRelease"]),
]


def run(*args):
    return subprocess.run([UILAB, *args], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for mac_bg, centre in (("00ff0000", (255, 0, 0)), ("ff00ff00", (255, 255, 255))):
            layout = os.path.join(tmp, "layout.xml")
            with open(layout, "w") as f:
                f.write(LAYOUT % mac_bg)
            shot = os.path.join(tmp, "shot.png")
            result = run(layout, "--dump", "controls", "--screenshot", shot)
            if result.returncode != 0:
                failures.append("exit %d: %s" % (result.returncode, result.stderr))
                continue
            lines = result.stdout.splitlines()
            if lines != ["push-button 40 60 110 80 value 0 visible enabled",
                         "user-pane 130 50 170 80 value 0 visible enabled"]:
                failures.append("controls: %r" % lines)
            pixel = png_pixels(shot)[65][150]
            if pixel != centre:
                failures.append("mac-bg-color %s: centre %r, not %r" % (mac_bg, pixel, centre))
        pixel = png_pixels(shot)[75][60]
        if pixel != (250, 250, 250):
            failures.append("the push button's face: %r" % (pixel,))

        tags = run("--list-tags")
        if tags.returncode != 0 or not {"button", "container"} <= set(tags.stdout.split()):
            failures.append("--list-tags: %d %r" % (tags.returncode, tags.stdout))
        elif tags.stdout.split() != sorted(tags.stdout.split()):
            failures.append("--list-tags is not in order")

        events_layout = os.path.join(tmp, "events.xml")
        script = os.path.join(tmp, "input.txt")
        for text, hold, interval, expected in EVENT_CASES:
            with open(events_layout, "w") as f:
                f.write(EVENTS_LAYOUT % (hold, interval))
            with open(script, "w") as f:
                f.write(text)
            result = run(events_layout, "--clock", "virtual", "--dump", "events",
                         "--input", script)
            heard = [line.rsplit(" button ", 1)[0] for line in result.stdout.splitlines()]
            if result.returncode != 0 or heard != expected:
                failures.append("events of %r: %d %r" % (text, result.returncode, result.stdout))
            elif any(not line.endswith(" button 1") for line in result.stdout.splitlines()):
                failures.append("events of %r name another button" % text)

        for text, where in (("down 1 2\nup 1\n", ":2:"), ("jump 1 2\n", ":1:"),
                            ("wait -5\n", ":1:"), ("count 0\n", ":1:")):
            with open(script, "w") as f:
                f.write(text)
            result = run(events_layout, "--dump", "events", "--input", script)
            if result.returncode != 1 or where not in result.stderr or result.stdout:
                failures.append("bad input %r: %d %r" % (text, result.returncode, result.stderr))
        if run(events_layout, "--input", os.path.join(tmp, "missing.txt")).returncode != 1:
            failures.append("a missing input does not fail")
        if run(events_layout, "--clock", "sundial").returncode != 2:
            failures.append("an unknown clock is accepted")
        if run().returncode != 2:
            failures.append("no layout is no usage error")
        if run(os.path.join(tmp, "missing.xml")).returncode != 1:
            failures.append("a missing layout does not fail")
        if run(layout, "--window", "0x5").returncode != 2:
            failures.append("an empty window is accepted")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
