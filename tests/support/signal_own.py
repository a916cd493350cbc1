#!/usr/bin/env python3
"""Signals only the processes that are a test's own, known by a mark they
carry, and never a process that took the number of one that has ended.

    signal_own.py SIGNAL MARK [--wait SECONDS] [PID...]

MARK is one of
    env:NAME=VALUE   NAME=VALUE in the process's environment
    uid:UID          the process's real or effective user
    cgroup:FOLDER    the process is listed in FOLDER/cgroup.procs
The candidates are the PIDs given, else every process. Each is held by its
process descriptor (a pidfd) before its mark is read, and the signal goes
through that descriptor: a candidate that ended and whose number another
process took is read as that other process (which carries no mark, or is
also the test's) but cannot be signalled, since the descriptor still names
the one that ended. With --wait, waits up to SECONDS for every process
signalled to end. Prints one line a process signalled ("PID NAME"), and one
"still running: PID NAME" a process that outlived the wait (status 1)."""
import os
import select
import signal
import sys
import time


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def marked(pid, kind, value):
    if kind == "env":
        return value.encode() in read("/proc/%d/environ" % pid).split(b"\0")
    if kind == "uid":
        for line in read("/proc/%d/status" % pid).splitlines():
            if line.startswith(b"Uid:"):
                real, effective = line.split()[1:3]
                return value.encode() in (real, effective)
        return False
    if kind == "cgroup":
        return str(pid).encode() in read(os.path.join(value, "cgroup.procs")).split()
    raise SystemExit("signal_own.py: no such mark: %s" % kind)


def name_of(pid):
    return read("/proc/%d/comm" % pid).decode(errors="replace").strip() or "?"


def main():
    args = sys.argv[1:]
    wait = None
    if "--wait" in args:
        at = args.index("--wait")
        wait = float(args[at + 1])
        del args[at:at + 2]
    if len(args) < 2 or ":" not in args[1]:
        raise SystemExit(__doc__)
    number = getattr(signal, "SIG" + args[0].upper().removeprefix("SIG"))
    kind, value = args[1].split(":", 1)
    if args[2:]:
        candidates = [int(p) for p in args[2:]]
    elif kind == "cgroup":
        candidates = [int(p) for p in read(os.path.join(value, "cgroup.procs")).split()]
    else:
        candidates = [int(e) for e in os.listdir("/proc") if e.isdigit()]
    signalled = {}
    for pid in candidates:
        if pid == os.getpid():
            continue
        try:
            handle = os.pidfd_open(pid)
        except OSError:
            continue  # ended already
        name = name_of(pid)
        try:
            if marked(pid, kind, value):
                signal.pidfd_send_signal(handle, number)
                signalled[pid] = (handle, name)
                print(pid, name)
                continue
        except OSError:
            pass  # it ended meanwhile
        os.close(handle)
    status = 0
    if wait is not None:
        deadline = time.monotonic() + wait
        left = dict(signalled)
        while left:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                break
            ready, _, _ = select.select([h for h, _ in left.values()], [], [], remaining)
            left = {p: v for p, v in left.items() if v[0] not in ready}
        for pid, (_, name) in left.items():
            print("still running: %d %s" % (pid, name))
            status = 1
    for handle, _ in signalled.values():
        os.close(handle)
    return status


if __name__ == "__main__":
    sys.exit(main())
