#!/usr/bin/env python3
"""Vector stack traffic in the row kernels' inner loops.

Usage: kernel-spills.py OBJDUMP OBJECT...
Disassembles each object with OBJDUMP (i686-w64-mingw32-objdump for the
32-bit tree, objdump for a native one) and prints, for the loop over whole
blocks of each pixel size (filterBlocksPipelined or filterBlockPairs), its
length and how many of its vector instructions store to or load from the
stack: values the register allocator had no register for, and constants and
the row's shift kept in the frame. Prints figures only.
"""
import re
import subprocess
import sys

LINE = re.compile(r"^\s*([0-9a-f]+):\s+(\S.*)$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
# Conditional jumps only: a backward jmp is shared code, not a loop.
JUMP = re.compile(r"^j(?!mp)\w+\s+([0-9a-f]+)\b")
# Either loop over whole blocks, <V, PixelBytes>, as GCC and Clang mangle it.
BLOCKS = re.compile(r"filterBlock\w*?IN\w*?(Sse41|Avx2|Avx512)ELi(\d)E")
STACK = re.compile(r"\(%[er](?:sp|bp)(?:,[^)]*)?\)")
VECTOR = re.compile(r"%[xyz]mm\d+")


def functions(objdump, path):
    """(name, [(address, instruction)]) for every function; each function may
    have a section of its own, with addresses from 0."""
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True, capture_output=True,
                          text=True).stdout
    found = []
    for line in text.splitlines():
        f = FUNCTION.match(line)
        if f:
            found.append((f.group(1), []))
            continue
        m = LINE.match(line)
        if m and found:
            found[-1][1].append((int(m.group(1), 16), m.group(2).strip()))
    return found


def plain_loops(code):
    """Backward jumps whose range holds no other loop and crosses none (the
    ranges a compiler's block layout leaves between loops are not loops)."""
    loops = []
    for address, text in code:
        m = JUMP.match(text)
        if m and int(m.group(1), 16) < address:
            loops.append((int(m.group(1), 16), address))
    return [(a, b) for a, b in loops
            if not any((c, d) != (a, b) and c <= b and a <= d and not (c <= a and b <= d) for c, d in loops)]


def main():
    if len(sys.argv) < 3:
        print("usage: kernel-spills.py OBJDUMP OBJECT...", file=sys.stderr)
        return 2
    objdump = sys.argv[1]
    for path in sys.argv[2:]:
        print(path)
        for name, code in functions(objdump, path):
            kernel = BLOCKS.search(name)
            if not kernel:
                continue
            for start, end in plain_loops(code):
                body = [text for address, text in code if start <= address <= end]
                stack = [t for t in body if STACK.search(t) and VECTOR.search(t)]
                # AT&T order: a memory operand last is the destination.
                stores = [t for t in stack if STACK.search(t.split(",")[-1])]
                print(f"  {kernel.group(1)}, {kernel.group(2)}-byte pixels: loop of {len(body)} "
                      f"instructions, {len(stores)} vector stores to the stack, {len(stack) - len(stores)} vector "
                      f"loads from it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
