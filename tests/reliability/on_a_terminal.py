#!/usr/bin/env python3
"""Runs a command on a new pseudo-terminal, as its foreground job, types
Ctrl-C (the terminal's interrupt character) after a given time, and reports
how long the command took to end after that and how it ended.

    on_a_terminal.py SECONDS COMMAND...

Prints one line: "ended AFTER STATUS" (AFTER: seconds from the Ctrl-C to the
end, -1 when the command ended before it), or "hung" when it has not ended
10 seconds after the Ctrl-C (the command's group is then killed). What the
command printed goes to standard error."""
import os
import pty
import select
import signal
import sys
import time


def main():
    delay = float(sys.argv[1])
    command = sys.argv[2:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    started = time.monotonic()
    typed_at = None
    output = bytearray()
    status = None
    while status is None:
        now = time.monotonic()
        if typed_at is None and now - started >= delay:
            os.write(master, b"\x03")
            typed_at = now
        if typed_at is not None and now - typed_at > 10:
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            sys.stderr.write(output.decode(errors="replace"))
            print("hung")
            return
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            try:
                output += os.read(master, 65536)
            except OSError:
                pass
        done, raw = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            status = os.waitstatus_to_exitcode(raw)
    ended = time.monotonic()
    try:
        while select.select([master], [], [], 0.05)[0]:
            output += os.read(master, 65536)
    except OSError:
        pass
    sys.stderr.write(output.decode(errors="replace"))
    after = -1 if typed_at is None else ended - typed_at
    print("ended %.2f %d" % (after, status))


if __name__ == "__main__":
    main()
