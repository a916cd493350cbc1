#!/usr/bin/env python3
"""The layout check on a small tree made for it: of a header of the host
library that the host program includes, an interface header and a core header
that both include, and a module header that the plugin and the dialog
include, it names the first only, and fails."""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

run = subprocess.run([sys.executable, str(HERE / "one_side_headers.py"), str(HERE / "two_sides" / "src")],
                     capture_output=True, text=True)
expected = ("src/vft32/library.h is included from 2 sides: host program (src/hostapp), in src/hostapp/program.cpp"
            " and host library (src/vft32), in src/vft32/library.cpp; what they share belongs in src/abi\n")
failures = []
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, expected 1")
if run.stdout != expected:
    failures.append(f"printed {run.stdout!r}, expected {expected!r}")
for failure in failures:
    print(f"one_side_headers_test: {failure}", file=sys.stderr)
sys.exit(1 if failures else 0)
