#!/usr/bin/env python3
"""Seeded random input for the headless app, across restarts on one documents folder.

Each run (a seed, a screen profile, simulator or --device) starts lumetta --headless several
times in turn on one documents folder and drives each process with random moves chosen from
what the driver's dump shows: taps, drags, keys, alerts, waits past the twenty-minute reset,
suspend and resume, date jumps; each process ends by "quit", by the exit alert, or killed at a
random moment. It checks that no process crashes (exit status, sanitizer reports), hangs (a
deadline per step and per process), leaves a window part-way (after quiet waits), or damages
a stored table or loses an episode, a download or a favourite (after every process).

    tools/random_drive/random_drive.py --seeds 1-20                 # three profiles, both modes
    tools/random_drive/random_drive.py --seed 7 --profiles 854x480 --device
    tools/random_drive/random_drive.py --replay build/random-drive/seed7-854x480-device

Exit status 0 when nothing was found, 1 when something was, 2 for a bad command line.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import sys
import time

sys.dont_write_bytecode = True  # the checkout stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from lumetta_process import stop_all, stopping  # noqa: E402
from one_run import CONTENT, Config, Run  # noqa: E402
from servers import Servers  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def seed_list(text):
    seeds = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        if not first.isdigit() or (last and not last.isdigit()):
            raise argparse.ArgumentTypeError("seeds are numbers or ranges, e.g. 1-20,35")
        seeds.extend(range(int(first), int(last or first) + 1))
    return seeds


def arguments(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder (default build/)")
    p.add_argument("--lumetta", help="the app (default BUILD/src/lumetta)")
    p.add_argument("--server", help="the reference server (default BUILD/server/lumetta-server)")
    p.add_argument("--networks", help="the networks' stand-in (default BUILD/server/networks/lumetta-networks)")
    p.add_argument("--content", help="the server's content (default BUILD/content)")
    p.add_argument("--resources", help="the app's resources (default BUILD/resources)")
    p.add_argument("--kill-shim", help="the library that kills at a file call (default BUILD/tests/support/libkill_at_call.so)")
    p.add_argument("--seeds", type=seed_list, help="seeds, e.g. 1-20,35")
    p.add_argument("--seed", type=int, help="one seed")
    p.add_argument("--profiles", default=",".join(CONTENT), help="screen profiles (default all three)")
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--device", action="store_true", help="only with --device")
    mode.add_argument("--simulator", action="store_true", help="only without --device")
    p.add_argument("--processes", type=int, default=4, help="processes per run, in turn on one folder (default 4)")
    p.add_argument("--moves", type=int, default=60, help="random moves per process, at most (default 60)")
    p.add_argument("--jobs", type=int, default=4, help="runs at once (default 4)")
    p.add_argument("--step-timeout", type=float, default=60, help="seconds a step may take (default 60)")
    p.add_argument("--process-timeout", type=float, default=600, help="seconds a process may take (default 600)")
    p.add_argument("--work", help="where the runs' folders go (default BUILD/random-drive)")
    p.add_argument("--keep", action="store_true", help="keep the folders of runs that found nothing")
    p.add_argument("--replay", help="run a saved run's processes again, as they were")
    p.add_argument("--tries", type=int, default=5,
                   help="replays until the finding shows again, at most (default 5): the network answers in real time")
    a = p.parse_args(argv)
    if a.replay:
        return a
    if a.seeds is None and a.seed is None:
        p.error("give --seeds, --seed or --replay")
    a.seeds = (a.seeds or []) + ([a.seed] if a.seed is not None else [])
    a.profiles = [x for x in a.profiles.split(",") if x]
    for profile in a.profiles:
        if profile not in CONTENT:
            p.error("unknown profile %s (%s)" % (profile, ", ".join(CONTENT)))
    if a.processes < 1 or a.moves < 1 or a.jobs < 1:
        p.error("--processes, --moves and --jobs must be at least 1")
    return a


def program(build, *parts):
    path = os.path.join(build, *parts)
    return path if os.access(path, os.X_OK) else None


def programs_line(a):
    line = "tools/random_drive/random_drive.py --build %s" % a.build
    for flag in ("lumetta", "server", "networks", "content", "resources", "kill_shim"):
        if getattr(a, flag):
            line += " --%s %s" % (flag.replace("_", "-"), getattr(a, flag))
    return line


def reproduce_line(a, run):
    mode = "--device" if run.device else "--simulator"
    line = programs_line(a) + " --seed %d --profiles %s %s" % (run.seed, run.profile, mode)
    if a.processes != 4:
        line += " --processes %d" % a.processes
    if a.moves != 60:
        line += " --moves %d" % a.moves
    return line


def stop(signum, _frame):
    # Every app process goes at once and the runs end; the servers are stopped on the way out.
    stop_all()
    raise KeyboardInterrupt


def main(argv):
    a = arguments(argv)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    lumetta = a.lumetta or program(a.build, "src", "lumetta")
    if not lumetta or not os.access(lumetta, os.X_OK):
        print("random_drive: no lumetta in %s/src; build it first" % a.build, file=sys.stderr)
        return 2
    server = a.server or program(a.build, "server", "lumetta-server")
    networks = a.networks or program(a.build, "server", "networks", "lumetta-networks")
    content = a.content or os.path.join(a.build, "content")
    if server and not os.path.isdir(content):
        server = None
    work = os.path.abspath(a.work or os.path.join(a.build, "random-drive"))
    resources = a.resources or os.path.join(a.build, "resources")
    resources = os.path.abspath(resources) if os.path.isdir(resources) else None
    kill_shim = a.kill_shim or os.path.join(a.build, "tests", "support", "libkill_at_call.so")
    kill_shim = os.path.abspath(kill_shim) if os.path.isfile(kill_shim) else None

    if a.replay:
        with open(os.path.join(a.replay, "manifest.json")) as f:
            manifest = json.load(f)
        runs = [(manifest["seed"], manifest["profile"], manifest["device"], manifest)]
    else:
        modes = [True] if a.device else [False] if a.simulator else [False, True]
        runs = [(s, p, d, None) for s in a.seeds for p in a.profiles for d in modes]

    started = time.monotonic()
    failed = []
    with Servers(server, networks, content, os.path.join(work, "servers")) as servers:
        if not server:
            print("random_drive: no reference server or content in %s; every request fails" % a.build)
        config = Config(lumetta, resources, servers.server_url, servers.networks_url, work, a.processes, a.moves,
                        a.step_timeout, a.process_timeout, kill_shim)
        total_steps = 0

        def one(planned):
            seed, profile, device, replay = planned
            for attempt in range(a.tries if replay else 1):
                run = Run(config, seed, profile, device, replay)
                findings = run.go()
                if findings or not run.diverged:
                    break
                print("  replay %d went another way at %s" % (attempt + 1, run.diverged), flush=True)
            return run, findings

        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            for run, findings in pool.map(one, runs):
                total_steps += run.steps
                if findings:
                    failed.append(run)
                    print("FOUND %s: %s" % (run.name, findings[0]), flush=True)
                    for extra in findings[1:]:
                        print("      %s" % extra)
                    print("  again: %s" % reproduce_line(a, run))
                    print("  replay: %s --replay %s" % (programs_line(a), run.dir.replace("-replay", "") if a.replay else run.dir))
                elif not a.keep and not a.replay:
                    shutil.rmtree(run.dir, ignore_errors=True)
    if stopping.is_set():
        print("random_drive: stopped")
        return 1
    print("random_drive: %d runs, %d processes' steps, %d found something, %.0f s" % (
        len(runs), total_steps, len(failed), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        print("random_drive: stopped", file=sys.stderr)
        sys.exit(1)
