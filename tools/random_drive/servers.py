"""The reference server and the social networks' stand-in on free loopback ports, for a run's
processes to talk to; each says its address on its first line.

    with Servers(server_bin, networks_bin, content, work_dir) as servers:
        servers.server_url, servers.networks_url
"""

import os
import re
import subprocess
import time

ADDRESS = re.compile(r"(http://127\.0\.0\.1:\d+)")


def _start(argv, log_path, deadline=20):
    """Starts a server with its output into a file (no pipe it could fill) and reads its address there."""
    log = open(log_path, "w")
    proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    until = time.monotonic() + deadline
    while time.monotonic() < until and proc.poll() is None:
        with open(log_path, errors="replace") as f:
            match = ADDRESS.search(f.readline())
        if match:
            return proc, log, match.group(1)
        time.sleep(0.02)
    proc.kill()
    proc.wait()
    log.close()
    raise RuntimeError("%s did not say its address; see %s" % (argv[0], log_path))


class Servers:
    def __init__(self, server_bin, networks_bin, content, work_dir):
        self.server_bin, self.networks_bin, self.content, self.work_dir = server_bin, networks_bin, content, work_dir
        self.server_url = self.networks_url = None
        self._procs = []

    def __enter__(self):
        os.makedirs(self.work_dir, exist_ok=True)
        if self.server_bin:
            proc, log, self.server_url = _start(
                [self.server_bin, "--port", "0", "--content", self.content, "--db",
                 os.path.join(self.work_dir, "server.db"), "--threads", "2"], os.path.join(self.work_dir, "server.log"))
            self._procs.append((proc, log))
        if self.networks_bin:
            proc, log, self.networks_url = _start([self.networks_bin, "--port", "0"],
                                                  os.path.join(self.work_dir, "networks.log"))
            self._procs.append((proc, log))
        return self

    def __exit__(self, *exc):
        for proc, log in self._procs:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            log.close()
        self._procs.clear()
