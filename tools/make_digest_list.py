#!/usr/bin/env python3
"""Writes the digest list of the shipped content, resources/Brushwerk Keys.keys,
which start-up compares the content with while the "Hashing" switch is on.

The file (all integers little-endian):

  0          count: unsigned 32-bit number of records
  4 + 272*i  name of record i: the key, UTF-8, ended and padded by zero bytes
             (256 bytes)
  260 + 272*i  the 16-byte MD5 digest of record i

Keys: a brush variant file of the application's brush library
(resources/Brushes/Brushwerk Brushes/<category>/<file>.xml) is
"<category>_<file>.xml"; an XML file of the resources subfolder
(resources/Support) or of its "Dialogs" subfolder is its file name, and so are
the menu data's "ItemData.xml" and the settings file's application copy
"Brushwerk Libraries" among the bundle resources (opened in place, without a
workspace copy, it is checked by name). Of the folders, only files whose
extension, upper-cased, is "XML" take part, as the checks walk them.

A file of more than 524,288 bytes is digested by its first 1,024 bytes only, as
the application digests it. Records are sorted by key so the file is rebuilt
byte for byte. `--check` compares the file with the content instead and exits
1 when they differ.
"""

import hashlib
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")
LIST = os.path.join(RESOURCES, "Brushwerk Keys.keys")
BRUSHES = os.path.join(RESOURCES, "Brushes", "Brushwerk Brushes")
SUPPORT = os.path.join(RESOURCES, "Support")
# The bundle files checked by name: the menu data file whose digest the menus
# ask for (the other two are not checked) and the settings file's copy.
NAMED_FILES = ("ItemData.xml", "Brushwerk Libraries")

WHOLE_FILE_LIMIT = 524288
BLOCK = 1024
NAME_BYTES = 256


def digest(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) > WHOLE_FILE_LIMIT:
        data = data[:BLOCK]
    return hashlib.md5(data).digest()


def is_xml(name):
    return os.path.splitext(name)[1][1:].upper() == "XML"


def xml_files(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder)
                  if is_xml(n) and not os.path.isdir(os.path.join(folder, n)))


def records():
    out = {}
    if os.path.isdir(BRUSHES):
        for category in sorted(os.listdir(BRUSHES)):
            folder = os.path.join(BRUSHES, category)
            if not os.path.isdir(folder):
                continue
            for name in xml_files(folder):
                out[category + "_" + name] = digest(os.path.join(folder, name))
    for folder in (SUPPORT, os.path.join(SUPPORT, "Dialogs")):
        for name in xml_files(folder):
            out[name] = digest(os.path.join(folder, name))
    for name in NAMED_FILES:
        out[name] = digest(os.path.join(RESOURCES, name))
    for key in out:
        if len(key.encode("utf-8")) >= NAME_BYTES:
            sys.exit("make_digest_list.py: %s: key longer than 255 bytes" % key)
    return out


def encode(recs):
    body = [struct.pack("<I", len(recs))]
    for key in sorted(recs, key=lambda k: k.encode("utf-8")):
        body.append(key.encode("utf-8").ljust(NAME_BYTES, b"\0"))
        body.append(recs[key])
    return b"".join(body)


def main():
    data = encode(records())
    if "--check" in sys.argv[1:]:
        try:
            with open(LIST, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            print("make_digest_list.py: %s: differs from the content; run tools/make_digest_list.py"
                  % LIST, file=sys.stderr)
            return 1
        return 0
    tmp = LIST + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, LIST)
    return 0


if __name__ == "__main__":
    sys.exit(main())
