"""One headless lumetta process driven a command at a time through `--script -`.

Every step sends a command and then `clock` and `dump`, and reads standard output up to the
dump's line: the lines before it are what the command made the app say. Only the commands go
into the script file, so it runs again as it is with `lumetta --script FILE`. A step that does not come back
within its deadline is a hang; the process is killed and the step says so.

    proc = LumettaProcess([lumetta, "--headless", "--script", "-", ...], "p1.txt", "p1.out")
    step = proc.step("tap store", deadline=30)
    if step.tree is not None: ...
    result = proc.finish(deadline=30)
"""

import json
import os
import selectors
import signal
import subprocess
import threading
import time

_live = set()  # every process started and not yet finished, for stop_all()
_live_lock = threading.Lock()
stopping = threading.Event()


def stop_all():
    """Kills every process still running (the tool itself is being stopped)."""
    stopping.set()
    with _live_lock:
        for proc in list(_live):
            proc.kill()


class Step:
    def __init__(self, lines, tree, hung, ended, clock=None):
        self.lines = lines   # the output before the dump, "@ " lines and console lines alike
        self.tree = tree     # the parsed dump, or None when the process ended or hung
        self.hung = hung     # the deadline passed
        self.ended = ended   # standard output closed: the app ended (or crashed)
        self.clock = clock   # the virtual time after the command, in ms


class Result:
    def __init__(self, returncode, stderr, hung, killed):
        self.returncode = returncode
        self.stderr = stderr
        self.hung = hung
        self.killed = killed  # killed on purpose, by kill()


class LumettaProcess:
    def __init__(self, argv, script_path, output_path, env=None):
        self._log = open(script_path, "w", encoding="utf-8", errors="replace")
        self._output = open(output_path, "w", encoding="utf-8", errors="replace")
        self._proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=env, start_new_session=True)
        self._sel = selectors.DefaultSelector()
        os.set_blocking(self._proc.stdout.fileno(), False)
        os.set_blocking(self._proc.stderr.fileno(), False)
        self._sel.register(self._proc.stdout, selectors.EVENT_READ, "out")
        self._sel.register(self._proc.stderr, selectors.EVENT_READ, "err")
        self._out = b""
        self._err = bytearray()
        self._out_closed = False
        self._err_closed = False
        self._hung = False
        self._killed = False
        with _live_lock:
            _live.add(self)

    @property
    def pid(self):
        return self._proc.pid

    def _pump(self, until):
        """Reads what is there until the deadline `until` (a monotonic time) or both pipes close."""
        timeout = max(0.0, until - time.monotonic())
        for key, _ in self._sel.select(timeout):
            data = key.fileobj.read(1 << 16)
            if key.data == "out":
                if not data:
                    self._out_closed = True
                    self._sel.unregister(key.fileobj)
                else:
                    self._out += data
            else:
                if not data:
                    self._err_closed = True
                    self._sel.unregister(key.fileobj)
                else:
                    self._err += data
                    del self._err[:-(1 << 20)]  # the end says what went wrong; keep at most 1 MB

    def _write(self, text):
        try:
            self._proc.stdin.write(text.encode("utf-8"))
            self._proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def send(self, command):
        """Sends a command without waiting for its answer (the caller may kill right after)."""
        self._log.write(command + "\n")
        self._log.flush()
        return self._write(command + "\n")

    def step(self, command, deadline):
        """Sends the command and a dump; returns what came back before the dump's line."""
        self.send(command)
        return self.read_to_dump(deadline)

    def read_to_dump(self, deadline):
        if not self._write("clock\ndump\n"):
            return Step(self._take_lines(), None, False, True)
        until = time.monotonic() + deadline
        lines = []
        clock = None
        while True:
            while b"\n" in self._out:
                raw, self._out = self._out.split(b"\n", 1)
                line = raw.decode("utf-8", errors="replace")
                if line.startswith("@ dump "):
                    try:
                        tree = json.loads(line[7:])
                    except ValueError:
                        tree = None
                    return Step(lines, tree, False, False, clock)
                if line.startswith("@ clock "):
                    clock = float(line[8:])
                    continue
                self._output.write(line + "\n")
                lines.append(line)
            if self._out_closed:
                return Step(lines, None, False, True)
            if time.monotonic() >= until:
                self._hung = True
                self._kill()
                return Step(lines, None, True, False)
            self._pump(until)

    def _take_lines(self):
        self._pump(time.monotonic() + 0.05)
        text, self._out = self._out, b""
        return [l for l in text.decode("utf-8", errors="replace").split("\n") if l]

    def _kill(self):
        try:
            os.kill(self._proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def kill(self):
        """Ends the process at once, as a user's task switcher or a flat battery would."""
        self._killed = True
        self._kill()

    def finish(self, deadline):
        """Closes standard input (the script ends) and waits for the process to end."""
        try:
            self._proc.stdin.close()
        except OSError:
            pass
        until = time.monotonic() + deadline
        while not (self._out_closed and self._err_closed) and time.monotonic() < until:
            self._pump(until)
            if not (self._out_closed and self._err_closed) and self._proc.poll() is not None:
                self._pump(time.monotonic() + 0.2)
                break
        try:
            self._proc.wait(timeout=max(0.1, until - time.monotonic()))
        except subprocess.TimeoutExpired:
            self._hung = True
            self._kill()
            self._proc.wait()
        with _live_lock:
            _live.discard(self)
        self._sel.close()
        self._proc.stdout.close()
        self._proc.stderr.close()
        for line in self.trailing_lines():
            self._output.write(line + "\n")
        self._output.close()
        self._log.close()
        return Result(self._proc.returncode, self._err.decode("utf-8", errors="replace"), self._hung, self._killed)

    def trailing_lines(self):
        """Output that came after the last dump (read by finish)."""
        text = self._out.decode("utf-8", errors="replace")
        return [l for l in text.split("\n") if l]
