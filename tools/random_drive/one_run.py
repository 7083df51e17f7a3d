"""One random run: several lumetta processes in turn on one documents folder, each driven by
random moves, and the checks after every step and every process.

A run stops at its first finding, so the scripts it saved (process-N.txt, with manifest.json
saying how each process ended and where the quiet checks looked) reproduce it:
`random_drive.py --replay RUN_DIR` sends the same commands again and checks the same way.

    run = Run(config, seed=7, profile="854x480", device=True)
    findings = run.go()          # [] when nothing was found
"""

import json
import os
import random
import re
import shutil
import time

from lumetta_process import LumettaProcess, stopping
from moves import QUIET_MS, Chooser
from rest_checks import part_way, same_faults
from stored_tables import Allowed, Library, lost_data, table_faults, temporaries

CONTENT = {"1280x800": (1280, 800), "854x480": (854, 480), "800x480": (800, 480)}
SANITIZER = re.compile(r"(ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|ThreadSanitizer|"
                       r"MemorySanitizer|SUMMARY: \w+Sanitizer)")
# The two questions whose "OK" takes something away from the user (m_alerts 21 and 8).
DELETE_QUESTION = "Удалить этот мультфильм"
UNFAVOURITE_QUESTION = "Убрать этот мультфильм из избранного"
# Alerts that cannot be true of a healthy reference server on loopback and a disk with room:
# the server refusing what the app asked for (m_alerts 4), the disk full (m_alerts 17).
WRONG_ALERTS = ("Сервер сейчас не отвечает как нужно", "На устройстве закончилось место")
# What a replay's command meets when the app went another way than in the run it repeats.
DIVERGED = ("an alert is open", "no visible object named", "no alert is open", "has no button",
            "no video is playing", "no text field is open")
# The quiet check's second part: transfers in flight, and those their answers start, end;
# then the looks go on for a few seconds more.
SECOND_LOOKS = ["settle 20", "wait 250"] * 4 + ["wait 2500"]


class Finding:
    def __init__(self, kind, detail, process, step):
        self.kind, self.detail, self.process, self.step = kind, detail, process, step

    def __str__(self):
        return "%s (process %d, step %d): %s" % (self.kind, self.process, self.step, self.detail)


class Config:
    """What every run of one invocation shares."""

    def __init__(self, lumetta, resources, server_url, networks_url, work, processes, moves, step_timeout,
                 process_timeout, kill_shim=None):
        self.lumetta, self.resources = lumetta, resources
        self.kill_shim = kill_shim  # tests/support's libkill_at_call.so: a kill at an exact file call
        self.server_url, self.networks_url = server_url, networks_url
        self.work, self.processes, self.moves = work, processes, moves
        self.step_timeout, self.process_timeout = step_timeout, process_timeout


class _Process:
    """One process of a run as it goes: where it stands and what its user allowed."""

    def __init__(self, index, record):
        self.index, self.record = index, record
        self.proc = None
        self.tree, self.clock = None, 0.0
        self.allowed = Allowed()
        self.alive, self.killed = True, False
        self.stuck = []  # a replay's faults of the quiet check under way
        self.ended_during = None  # the command a process planned to die at a file call ended in
        self.offline = False  # the driver's network switch, as the script has set it

    @property
    def position(self):
        """Where the last command sent stands in the process's script."""
        return len(self.record["commands"]) - 1


class Run:
    def __init__(self, config, seed, profile, device, replay=None):
        self.config, self.seed, self.profile, self.device = config, seed, profile, device
        self.replay = replay  # the manifest of an earlier run: its processes are run again as they were
        self.rng = random.Random("%d/%s/%s" % (seed, profile, "device" if device else "simulator"))
        self.name = "seed%d-%s%s" % (seed, profile, "-device" if device else "")
        self.dir = os.path.join(config.work, self.name + ("-replay" if replay else ""))
        self.data = os.path.join(self.dir, "data")
        self.tmp = os.path.join(self.dir, "tmp")
        self.chooser = Chooser(self.rng, CONTENT[profile])
        self.findings = []
        self.diverged = None  # where a replay went another way, if it did
        self.manifest = {"seed": seed, "profile": profile, "device": device, "processes": []}
        self.steps = 0

    def go(self):
        if stopping.is_set():
            return []
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.data)
        os.makedirs(self.tmp)
        before = Library.read(self.data)
        plans = self.replay["processes"] if self.replay else [None] * self.config.processes
        for index, plan in enumerate(plans, start=1):
            before = self._process(index, plan, before)
            with open(os.path.join(self.dir, "manifest.json"), "w") as f:
                json.dump(self.manifest, f, indent=1)
            if self.findings or self.diverged or stopping.is_set():
                break
        return self.findings

    # -- one process -----------------------------------------------------------------------------

    def _argv(self, app_seed):
        w, h = CONTENT[self.profile]
        argv = [self.config.lumetta, "--headless", "--screen", "%dx%d" % (w, h), "--data", self.data,
                "--seed", str(app_seed), "--script", "-"]
        if self.config.resources:
            argv += ["--resources", self.config.resources]
        argv += ["--server", self.config.server_url or "http://127.0.0.1:9"]
        if self.config.networks_url:
            argv += ["--networks", self.config.networks_url]
        if self.device:
            argv.append("--device")
        return argv

    def _env(self, record):
        env = dict(os.environ, TMPDIR=self.tmp)
        if record["ending"] == "call" and self.config.kill_shim:
            # Killed before its N-th rename or removal in the documents folder, wherever that
            # falls: in a save, a download's last step, a deletion, the start's sweep.
            env.update(LD_PRELOAD=self.config.kill_shim, KILL_AT_MATCH=self.data + "/",
                       KILL_AT_CALL=str(record["kill_call"]),
                       ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
        return env

    def _process(self, index, plan, before):
        """Runs one process to its end and checks what it left; returns the library it left."""
        if plan:
            record = dict(plan, commands=[])
        else:
            endings = ["quit", "kill", "exit"] + (["call"] if self.config.kill_shim else [])
            record = {"app_seed": (self.seed * 1000 + index) % 1000000000,
                      "ending": self.rng.choices(endings, weights=[45, 20, 15, 20][:len(endings)])[0],
                      "moves": self.rng.randint(max(1, self.config.moves // 2), self.config.moves),
                      "kill_delay": self.rng.uniform(0, 0.03), "kill_call": self.rng.randint(1, 60), "commands": []}
        self.manifest["processes"].append(record)
        p = _Process(index, record)
        stale_before = temporaries(self.data)
        p.proc = LumettaProcess(self._argv(record["app_seed"]), os.path.join(self.dir, "process-%d.txt" % index),
                                os.path.join(self.dir, "process-%d.out" % index), self._env(record))
        started = time.monotonic()

        step = p.proc.read_to_dump(self.config.step_timeout)  # the start, up to the first dump
        p.alive = self._after_step(p, step, "(start)")
        commands = iter(plan["commands"]) if plan else self._random_commands(p)
        for command in commands:
            if not p.alive or stopping.is_set():
                break
            self._send(p, command, plan)
            if time.monotonic() - started > self.config.process_timeout:
                self._find(p, "hang", "the process ran past %d s of real time" % self.config.process_timeout)
                p.proc.kill()
                break
        result = p.proc.finish(self.config.step_timeout)
        self._after_process(p, result, stale_before, before)
        return Library.read(self.data)

    def _random_commands(self, p):
        """The random plan: its moves, then a last quiet check and the chosen ending."""
        queue = self.chooser.restart() + self.chooser.first_commands()
        moves = p.record["moves"]
        while p.alive and (queue or moves > 0):
            if not queue:
                moves -= 1
                queue = self.chooser.next(p.tree, p.clock)
                if moves == 0 and p.record["ending"] == "kill":
                    # Killed in the last command of the last move, a moment after it is sent.
                    p.record["kill_at"] = len(p.record["commands"]) + len(queue) - 1
            command = queue.pop(0)
            if p.tree is not None and not Chooser.still_possible(command, p.tree):
                queue.clear()  # the screen changed under the move's first commands
                if "kill_at" in p.record:
                    p.record["kill_at"] = len(p.record["commands"])  # the next one, then
                continue
            yield command
        if p.alive and not p.killed and not self.findings:
            yield "wait %d" % QUIET_MS  # once nothing moves any more, nothing may stand part-way
            if p.alive and not self.findings:
                on_home = any(e.get("name") == "open_settings" for e in p.tree or [])
                if p.record["ending"] == "exit" and on_home and not Chooser.front(p.tree, "alert"):
                    yield "key search"
                    yield "alert 1"  # the exit alert's "OK" ends the process
                else:
                    yield "quit"

    def _send(self, p, command, plan):
        """One command and its dump, and every check that follows a step."""
        record = p.record
        record["commands"].append(command)
        if command in ("net offline", "net online"):
            p.offline = command == "net offline"
        if record.get("kill_at") == p.position:
            p.proc.send(command)
            time.sleep(record.get("kill_delay", 0))
            p.proc.kill()
            p.killed, p.alive = True, False
            return
        self.steps += 1
        alert_before = Chooser.front(p.tree, "alert") if p.tree else None
        step = p.proc.step(command, self.config.step_timeout)
        p.alive = self._after_step(p, step, command)
        if not p.alive:
            return
        self._note_confirmation(p, command, alert_before)
        if any(l.startswith("[UI] удалено") for l in step.lines):
            self.chooser.built_at = step.clock
        p.tree, p.clock = step.tree, step.clock
        if plan:
            self._replayed_look(p, plan.get("checks", []))
        elif command.startswith("wait ") and float(command.split()[1]) >= QUIET_MS:
            self._quiet_check(p)

    # -- what each step must show ----------------------------------------------------------------

    def _find(self, p, kind, detail):
        self.findings.append(Finding(kind, detail, p.index, self.steps))

    def _after_step(self, p, step, command):
        """False when the process is gone (ended, crashed or hung), or a replay went another way."""
        for line in step.lines:
            if not line.startswith("@ error"):
                continue
            if self.replay and any(why in line for why in DIVERGED):
                # The network answers in real time, so an alert can open a little earlier or later
                # than in the run replayed, and the rest of the script meets another screen.
                self.diverged = "process %d, step %d: %s -> %s" % (p.index, self.steps, command, line)
                p.proc.kill()
                return False
            self._find(p, "refused command", "%s -> %s" % (command, line))
        for line in step.lines:
            if line.startswith("@ video "):
                # Played only when its file is there: a film deleted, or a folder of its name, is not.
                film = line[len("@ video "):]
                if not os.path.isfile(film):
                    self._find(p, "wrong result", "the player was handed %s, which is no file" % film)
            elif line.startswith("@ alert ") and self.config.server_url and not p.offline:
                message = json.loads(line[len("@ alert "):]).get("message", "")
                if message.startswith(WRONG_ALERTS):
                    self._find(p, "wrong result", "online, with the reference server up: %s" % line)
        if step.hung:
            self._find(p, "hang", "no answer within %d s to: %s" % (self.config.step_timeout, command))
            return False
        if step.ended:
            if "@ exit" in step.lines or command == "quit":
                pass
            elif p.record["ending"] == "call":
                p.ended_during = command  # by the planned kill, if its exit status says SIGKILL
            else:
                self._find(p, "crash", "the process ended during: %s" % command)
            return False
        if step.tree is not None:
            p.tree, p.clock = step.tree, step.clock if step.clock is not None else p.clock
        return step.tree is not None

    def _note_confirmation(self, p, command, alert):
        """An "OK" to the deletion or unfavourite question: what the user allowed to go."""
        if not alert or command != "alert 1":
            return
        card = next((e["name"].split("-", 1)[1] for e in p.tree if e.get("name", "").startswith("favourite_")
                     and "-" in e["name"]), None)
        message = alert.get("message", "")
        if message.startswith(DELETE_QUESTION):
            p.allowed.deleted.add(card)
        elif message.startswith(UNFAVOURITE_QUESTION):
            p.allowed.unfavoured.add(card)

    def _part_way(self, tree):
        w, _ = CONTENT[self.profile]
        return part_way(tree, w, self.profile == "1280x800")

    def _report_stuck(self, p, stuck):
        self._find(p, "part-way", "; ".join("%s %s=%s (at rest: %s)" % f for f in stuck))

    def _quiet_check(self, p):
        """After a quiet wait: what stands part-way must be moving still, and gone a moment later.

        Some moves wait for the network, which a virtual wait gives no time: More games slides
        its back button in once its list and then its pictures are in. So the transfers in
        flight, and those their answers start, end first. Only what stood still at every look
        counts: a turning button passes through any angle now and then."""
        stuck = self._part_way(p.tree)
        if not stuck:
            return
        looks = [p.position]
        for command in SECOND_LOOKS:
            p.record["commands"].append(command)
            self.steps += 1
            step = p.proc.step(command, self.config.step_timeout)
            p.alive = self._after_step(p, step, command)
            if not p.alive:
                return
            looks.append(p.position)
            stuck = same_faults(stuck, self._part_way(p.tree))
        p.record.setdefault("checks", []).append(looks)
        if stuck:
            self._report_stuck(p, stuck)

    def _replayed_look(self, p, checks):
        """A replay looks where the run it repeats looked (its manifest's "checks")."""
        for looks in checks:
            if p.position == looks[0]:
                p.stuck = self._part_way(p.tree)
            elif p.position in looks[1:] and p.stuck:
                p.stuck = same_faults(p.stuck, self._part_way(p.tree))
                if p.position == looks[-1] and p.stuck:
                    self._report_stuck(p, p.stuck)

    # -- what each process must leave ------------------------------------------------------------

    def _after_process(self, p, result, stale_before, before):
        with open(os.path.join(self.dir, "process-%d.err" % p.index), "w") as f:
            f.write(result.stderr)
        if SANITIZER.search(result.stderr):
            self._find(p, "sanitizer", "\n".join(result.stderr.strip().splitlines()[:40]))
        if p.ended_during is not None:
            if result.returncode == -9:
                p.killed = True  # at its file call, as planned
            else:
                self._find(p, "crash", "the process ended during: %s (exit status %s)" % (p.ended_during, result.returncode))
        elif p.record["ending"] == "call" and result.returncode == -9:
            # Killed at its file call after a step's answer had come whole (a save the step set off
            # once its output was out), so no step saw it end: still the planned kill.
            p.killed = True
        ended_badly = any(f.kind in ("crash", "hang") and f.process == p.index for f in self.findings)
        if result.hung and not p.killed:
            self._find(p, "hang", "the process did not end after its script")
        elif not p.killed and not ended_badly and result.returncode not in (0, 1):
            self._find(p, "crash", "exit status %s; stderr ends: %s" % (result.returncode, result.stderr[-2000:]))

        for fault in table_faults(self.data):
            self._find(p, "damaged table", fault)
        after = Library.read(self.data)
        for fault in after.faults(self.data) + lost_data(before, after, p.allowed):
            self._find(p, "lost data", fault)
        if not p.killed:
            for name, _, _ in sorted(stale_before & temporaries(self.data)):
                self._find(p, "stale temporary", "%s, left by a killed process, survived a whole start" % name)
            left = [n for n in os.listdir(self.tmp) if n.startswith("lumetta-headless-")]
            if left:
                self._find(p, "stale temporary", "temporary folders outlived their processes: %s" % ", ".join(left))
