#!/usr/bin/env python3
"""Every header under src/ belongs to one side, except the interface's.

The sides are the module (plugin, dialog and the pure keys and filter), the
host library (vft32), the host program (hostapp) and every other top folder
of src/ (the Linux front ends). A header that two sides include means that one
side reaches into the other: what they share belongs in src/abi. The pure
core (keys, filter, keylist) is there to be shared by the front ends and is
not counted.

Usage: one_side_headers.py SRC_DIR. Prints one line for every header included
from two sides, naming the header, the sides and a file of each, and exits 1;
exits 0 when there is none.
"""
import pathlib
import re
import sys

MODULE = {"plugin", "dialog", "keys", "filter"}
SIDE_NAMES = {"module": "module", "vft32": "host library", "hostapp": "host program"}
SHARED = {"abi", "keys", "filter", "keylist"}
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp", ".cc", ".rc", ".S"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def side_of(top):
    return "module" if top in MODULE else top


def side_name(side):
    folders = sorted(MODULE) if side == "module" else [side]
    return f"{SIDE_NAMES.get(side, side)} ({', '.join('src/' + f for f in folders)})"


def resolve(src, including, name):
    """The file under src/ that `name` means, or None for a system header."""
    for base in (including.parent, src):
        candidate = (base / name).resolve()
        if candidate.is_file() and src in candidate.parents:
            return candidate
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: one_side_headers.py SRC_DIR", file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    if not src.is_dir():
        print(f"one_side_headers: {src}: no such folder", file=sys.stderr)
        return 2

    # header -> {side: the first file of that side that includes it}
    includers = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2:
            continue  # src/'s own files belong to no side
        side = side_of(relative.parts[0])
        text = path.read_text(encoding="utf-8", errors="replace")
        for name in INCLUDE.findall(text):
            header = resolve(src, path, name)
            if header is not None:
                includers.setdefault(header, {}).setdefault(side, relative)

    shared = 0
    for header, sides in sorted(includers.items()):
        relative = header.relative_to(src)
        if relative.parts[0] in SHARED or len(sides) < 2:
            continue
        shared += 1
        names = " and ".join(f"{side_name(side)}, in src/{first}" for side, first in sorted(sides.items()))
        print(f"src/{relative} is included from {len(sides)} sides: {names}; "
              f"what they share belongs in src/abi")
    return 1 if shared else 0


if __name__ == "__main__":
    sys.exit(main())
