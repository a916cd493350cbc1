#!/usr/bin/env python3
"""A file under src/ includes only files of its own side and of the core.

The side of a file is the first folder of its path under src/ (src/hue_vft,
src/host, src/linux, ...); src/core is everyone's, and itself includes only
the core. An include that reaches another side means that one product depends
on another's insides: what they share belongs in src/core.

Usage: own_side_includes.py SRC_DIR. Prints one line for every include that
reaches another side, naming the file, the header and both sides, and exits 1;
exits 0 when there is none.
"""
import pathlib
import re
import sys

CORE = "core"
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp", ".cc", ".rc", ".S"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def resolve(src, including, name):
    """The file under src/ that `name` means, or None for a system header."""
    for base in (including.parent, src):
        candidate = (base / name).resolve()
        if candidate.is_file() and src in candidate.parents:
            return candidate
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: own_side_includes.py SRC_DIR", file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    if not src.is_dir():
        print(f"own_side_includes: {src}: no such folder", file=sys.stderr)
        return 2

    crossings = 0
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2:
            continue  # src/'s own files belong to no side
        side = relative.parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for name in INCLUDE.findall(text):
            header = resolve(src, path, name)
            if header is None:
                continue
            other = header.relative_to(src).parts[0]
            if other == side or other == CORE:
                continue
            crossings += 1
            print(f"src/{relative} includes src/{header.relative_to(src)}: side {side} reaches into side {other}; "
                  f"what they share belongs in src/{CORE}")
    return 1 if crossings else 0


if __name__ == "__main__":
    sys.exit(main())
