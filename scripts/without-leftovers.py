#!/usr/bin/env python3
"""Runs a command and fails when it leaves a process behind.

    scripts/without-leftovers.py ctest --test-dir build -j4

The command runs under this script as a child subreaper (Linux), so every process it starts
that outlives its own parent (a server a test script started in the background and lost track
of, a child of a test that ctest killed at its timeout) becomes this script's child once the
command is done. Each such process is named on stderr, stopped, and the run ends with status 1
even when the command itself passed. Otherwise the command's own status is the result.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children(pid):
    """The processes whose parent is `pid`, with their command lines."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
            # The command name is in parentheses and may hold spaces: the fields follow the last ')'.
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[1]) != pid or fields[0] == "Z":
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            found[int(entry)] = command or stat[stat.index("(") + 1:stat.rindex(")")]
        except (OSError, ValueError, IndexError):
            continue  # gone meanwhile
    return found


def reap_zombies():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def stop():
    """Stops every adopted process; their own children are adopted in turn and stopped too."""
    me = os.getpid()
    for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 2.0)):
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            reap_zombies()
            left = children(me)
            if not left:
                return
            for pid in left:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("without-leftovers: this system cannot adopt orphaned processes; leftovers are not checked",
              file=sys.stderr)
    status = subprocess.call(sys.argv[1:])
    # A clean-up trap that is still stopping its servers gets a moment to finish.
    deadline = time.monotonic() + 2.0
    left = children(os.getpid())
    while left and time.monotonic() < deadline:
        time.sleep(0.1)
        reap_zombies()
        left = children(os.getpid())
    if not left:
        return status
    print(f"without-leftovers: {len(left)} process(es) outlived the run and were stopped:", file=sys.stderr)
    for pid, command in sorted(left.items()):
        print(f"  {pid} {command}", file=sys.stderr)
    stop()
    return 1


if __name__ == "__main__":
    sys.exit(main())
