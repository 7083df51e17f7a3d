"""The next input of a random run, chosen from what the last dump shows.

A careless user's hand: taps and drags on whatever takes touches (the dump marks it), stray
touch phases, the phone's keys and half presses, answers to alerts, text typed into a field,
the end of a film, waits (short ones, quiet ones after which nothing may be left moving, and
ones that land around a screen's twenty-minute reset), suspend and resume, the device's
calendar turned, the network lost and found, push messages.

Only what a user could do is chosen: nothing touches the app under an alert, a film or a web
view, which cover it on a device.

    chooser = Chooser(random.Random(seed), content=(1280, 800))
    for command in chooser.next(tree, clock_ms):
        ...
"""

import datetime
import json

RESET_MS = 1201000  # tick 1201 of a screen's one-second tick
QUIET_MS = 3000     # longer than any window's move (1.5 s at most)

DECOR_PREFIXES = ("lamp", "screen", "tablo_lamp", "virus", "leiko", "kettlebot", "knopka_pointer", "bottle",
                  "dym", "person")

TEXTS = ["Привет!", "", "a", "Смотрите, какой мультик! 🎉", "x" * 2000, "строка\tс табуляцией",
         "\"кавычки\" и \\обратная черта\\", "<script>alert(1)</script>", "%s%n%d", "ёЁ" * 300]


def _bounds(entry):
    b = entry.get("touchBounds") or entry.get("bounds")
    return (b["xMin"], b["yMin"], b["xMax"], b["yMax"]) if b else None


def _number(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


class Chooser:
    def __init__(self, rng, content):
        self.rng = rng
        self.width, self.height = content
        self.date = datetime.date(2014, 2, 24)  # the headless calendar's first day
        self.offline = False
        self.suspended = False
        self.built_at = 0.0    # virtual time of the last screen build (from "[UI] удалено" lines)
        self.keys_down = set()

    # -- what the dump shows ------------------------------------------------------------------

    @staticmethod
    def front(tree, kind):
        return next((e for e in tree if e.get("kind") == kind and e.get("depth") == 0), None)

    @staticmethod
    def touchables(tree):
        return [e for e in tree if e.get("touches") and _bounds(e)]

    def _point_in(self, entry):
        x0, y0, x1, y1 = _bounds(entry)
        x0, y0 = max(x0, -50), max(y0, -50)
        x1, y1 = min(x1, self.width + 50), min(y1, self.height + 50)
        if x1 <= x0 or y1 <= y0:
            return None
        return self.rng.uniform(x0, x1), self.rng.uniform(y0, y1)

    def _weight(self, entry):
        name = entry.get("name", "")
        if entry.get("kind") == "ad":
            return 0.5
        if not name or entry.get("kind") == "scrollView":
            return 1
        return 1 if name.startswith(DECOR_PREFIXES) else 4

    def _pick(self, items, weights):
        return self.rng.choices(items, weights=weights, k=1)[0]

    # -- the choice ------------------------------------------------------------------------------

    def next(self, tree, clock_ms):
        """The commands of one move (most moves are one command)."""
        if self.front(tree, "alert"):
            return self._under_alert(tree)
        if self.front(tree, "video"):
            return self._pick([["video end"], [self._short_wait()], self._suspend_resume()], [8, 2, 1])
        if self.front(tree, "webView"):
            return self._pick([["settle 20"], [self._short_wait()], ["key back"]], [4, 4, 1])
        if self.suspended:  # out of sight: no finger reaches it until it comes back
            return self._pick([["resume"], [self._short_wait()], self._date(), self._notify()], [6, 2, 1, 1])
        if self.front(tree, "textField") and self.rng.random() < 0.3:
            return ["text " + self.rng.choice(TEXTS).replace("\n", " ")]

        moves = [
            (30, self._tap_touchable), (6, self._tap_by_name), (3, self._tap_anywhere), (7, self._drag),
            (4, self._touch_phases), (10, self._key), (10, lambda t, c: [self._short_wait()]),
            (6, lambda t, c: ["wait %d" % self.rng.randint(QUIET_MS, 9000)]), (2, self._to_reset),
            (1, lambda t, c: ["wait %d" % self.rng.randint(RESET_MS - 60000, RESET_MS + 120000)]),
            (4, lambda t, c: ["settle 20"]), (2, lambda t, c: self._suspend_resume()), (1, lambda t, c: self._date()),
            (1, lambda t, c: self._network()), (1, lambda t, c: self._notify()),
        ]
        move = self._pick([m for _, m in moves], [w for w, _ in moves])
        commands = move(tree, clock_ms)
        return commands or [self._short_wait()]

    def _under_alert(self, tree):
        alert = self.front(tree, "alert")
        buttons = len(alert.get("buttons", [])) or 1
        options = [["alert %d" % self.rng.randint(1, buttons)], ["alert dismiss"], ["key back"],
                   [self._half_key()], [self._short_wait()], ["settle 20"], self._suspend_resume()]
        return self._pick(options, [14, 2, 2, 1, 2, 1, 1])

    def _short_wait(self):
        return "wait %d" % self.rng.choice([0, 16, 50, 100, 250, 499, 500, 501, 700, 1000, self.rng.randint(0, 2500)])

    def _tap_touchable(self, tree, _):
        items = self.touchables(tree)
        if not items:
            return None
        entry = self._pick(items, [self._weight(e) for e in items])
        point = self._point_in(entry)
        return ["tapxy %s %s" % (_number(point[0]), _number(point[1]))] if point else None

    def _tap_by_name(self, tree, _):
        named = [e for e in self.touchables(tree) if e.get("name") and e.get("kind") != "ad"]
        if not named:
            return None
        entry = self._pick(named, [self._weight(e) for e in named])
        return ["tap " + entry["name"]]

    def _tap_anywhere(self, tree, _):
        return ["tapxy %s %s" % (_number(self.rng.uniform(-40, self.width + 40)),
                                 _number(self.rng.uniform(-40, self.height + 40)))]

    def _drag(self, tree, _):
        items = self.touchables(tree)
        if not items:
            return None
        views = [e for e in items if e.get("kind") == "scrollView"]
        entry = self.rng.choice(views) if views and self.rng.random() < 0.5 else self.rng.choice(items)
        start = self._point_in(entry)
        if not start:
            return None
        if self.rng.random() < 0.6:  # mostly along the strips
            end = (start[0] + self.rng.uniform(-900, 900), start[1] + self.rng.uniform(-20, 20))
        else:
            end = (self.rng.uniform(-40, self.width + 40), self.rng.uniform(-40, self.height + 40))
        if self.rng.random() < 0.15:  # a twitch of a finger: the phones' 2 px rule
            end = (start[0] + self.rng.choice([-3, -2, -1, 1, 2, 3]), start[1])
        return ["drag " + " ".join(_number(v) for v in (*start, *end))]

    def _touch_phases(self, tree, _):
        named = [e for e in self.touchables(tree) if e.get("name") and e.get("kind") != "ad"]
        if not named:
            return None
        name = self.rng.choice(named)["name"]
        shapes = [["began", "ended"], ["began", "moved", "ended"], ["began", "moved", "moved", "cancelled"],
                  ["began"], ["moved"], ["ended"], ["cancelled"], ["began", "began", "ended"]]
        return ["touch %s %s" % (name, phase) for phase in self.rng.choice(shapes)]

    def _half_key(self):
        key = self.rng.choice(["back", "menu", "search"])
        phase = "up" if key in self.keys_down and self.rng.random() < 0.7 else self.rng.choice(["down", "up"])
        (self.keys_down.add if phase == "down" else self.keys_down.discard)(key)
        return "key %s %s" % (key, phase)

    def _key(self, tree, _):
        options = [["key back"], ["key menu"], ["key search"], ["key volumeUp"], ["key volumeDown"], [self._half_key()],
                   ["key back", "key back"], ["key menu", "key menu"]]
        return self._pick(options, [8, 6, 2, 1, 1, 2, 2, 2])

    def _to_reset(self, tree, clock_ms):
        """A wait that ends around the current screen's next reset, mostly just before it."""
        since = max(0.0, clock_ms - self.built_at)
        left = RESET_MS - (since % RESET_MS)
        target = left + self.rng.choice([-self.rng.uniform(0, 1600), -self.rng.uniform(0, 400), self.rng.uniform(0, 300)])
        return ["wait %d" % max(0, target)]

    def _suspend_resume(self):
        if self.suspended:
            self.suspended = False
            return ["resume"]
        if self.rng.random() < 0.8:
            return ["suspend", "wait %d" % self.rng.choice([0, 100, 5000, 3600000]), "resume"]
        self.suspended = True
        return ["suspend"]

    def _date(self):
        r = self.rng.random()
        if r < 0.5:
            delta = datetime.timedelta(days=1)
        elif r < 0.75:
            delta = datetime.timedelta(days=self.rng.randint(2, 400))
        elif r < 0.95:
            delta = -datetime.timedelta(days=self.rng.randint(1, 40))
        else:
            self.date = self.rng.choice([datetime.date(1970, 1, 1), datetime.date(2038, 1, 19), datetime.date(9999, 12, 31),
                                         datetime.date(1, 1, 1), datetime.date(2016, 2, 29)])
            delta = datetime.timedelta(0)
        try:
            self.date = self.date + delta
        except OverflowError:
            self.date = datetime.date(2014, 2, 24)
        commands = ["date %d-%d-%d" % (self.date.year, self.date.month, self.date.day)]
        if self.rng.random() < 0.6:
            commands += ["suspend", "resume"]  # a day turns while the app sleeps
        return commands

    def _network(self):
        self.offline = not self.offline
        return ["net offline" if self.offline else "net online"]

    def _notify(self):
        forms = [{"type": "remote", "custom": {"message": self.rng.choice(TEXTS)}},
                 {"type": "local", "custom": {"message": {"nested": [1, 2, {"x": None}]}}},
                 {"type": "remote"}, {"type": "remote", "custom": "строка"},
                 {"type": "remoteRegistration", "token": "%032x" % self.rng.getrandbits(128)},
                 {"type": "remoteRegistration", "token": ""}, {"type": "other"}]
        return ["notify " + json.dumps(self.rng.choice(forms), ensure_ascii=False)]

    @staticmethod
    def still_possible(command, tree):
        """Whether the rest of a move can go on after the screen changed under its first commands."""
        word, _, rest = command.partition(" ")
        if word in ("tap", "tapxy", "drag", "touch") and Chooser.front(tree, "alert"):
            return False
        if word in ("tap", "touch"):
            name = rest.rsplit(" ", 1)[0] if word == "touch" else rest
            return any(e.get("name") == name and e.get("visible", True) for e in tree)
        return True

    def first_commands(self):
        """At a process's start: the device's calendar as the last process left it, most times."""
        if self.date != datetime.date(2014, 2, 24) and self.rng.random() < 0.7:
            return ["date %d-%d-%d" % (self.date.year, self.date.month, self.date.day)]
        return []

    def restart(self):
        """A new process: the keys are up, the app awake, the network as the device has it."""
        self.keys_down.clear()
        self.suspended = False
        self.built_at = 0.0
        return ["net offline"] if self.offline else []
