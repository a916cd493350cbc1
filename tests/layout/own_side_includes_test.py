#!/usr/bin/env python3
"""The layout check on a small tree made for it: of a host program that
includes its own side's library, a front end that includes the core, a module
file that includes the host library and a core file that includes the module,
it names the last two only, and fails."""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

run = subprocess.run([sys.executable, str(HERE / "own_side_includes.py"), str(HERE / "crossing_tree" / "src")],
                     capture_output=True, text=True)
expected = ("src/core/keys/core.h includes src/module/plugin/local.h: side core reaches into side module;"
            " what they share belongs in src/core\n"
            "src/module/plugin/entry.cpp includes src/host/library/library.h: side module reaches into side host;"
            " what they share belongs in src/core\n")
failures = []
if run.returncode != 1:
    failures.append(f"exit status {run.returncode}, expected 1")
if run.stdout != expected:
    failures.append(f"printed {run.stdout!r}, expected {expected!r}")
for failure in failures:
    print(f"own_side_includes_test: {failure}", file=sys.stderr)
sys.exit(1 if failures else 0)
