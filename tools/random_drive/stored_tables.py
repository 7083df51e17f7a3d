"""What a documents folder must hold after any run, clean or killed: every stored table decodes
with the shape its owner writes, no table was set aside as damaged, the library's records agree
with the files beside them, and nothing the user had is gone without the user asking.

    snapshot = Library.read(folder)
    faults = table_faults(folder) + snapshot.faults(folder)
    faults += lost_data(before, snapshot, allowed)
"""

import json
import os
import re

LANGUAGE = "ru"
DAY = re.compile(r"^\d{1,4}-\d{1,2}-\d{1,2}$")


def _is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def _strings(record, keys):
    return isinstance(record, dict) and all(isinstance(record.get(k), str) for k in keys)


def _library_shape(table):
    if not isinstance(table, list):
        return "not a list"
    for i, r in enumerate(table):
        if not isinstance(r, dict) or not isinstance(r.get("id"), str) or not r["id"]:
            return f"record {i} has no id"
        for flag in ("is_downloaded", "is_favourite", "is_new", "now_downloading"):
            if flag in r and not isinstance(r[flag], bool):
                return f"record {r['id']!r}: {flag} is no boolean"
        for name in ("thumbnail", "screenshot"):
            if not isinstance(r.get(name), str):
                return f"record {r['id']!r}: no {name}"
    return None


def _sounds_shape(t):
    ok = isinstance(t, dict) and isinstance(t.get("isMusic"), bool) and isinstance(t.get("isSound"), bool)
    return None if ok else "isMusic and isSound must be booleans"


def _rating_shape(t):
    ok = isinstance(t, dict) and isinstance(t.get("build"), str) and _is_int(t.get("iter")) and t["iter"] >= 0
    return None if ok else "build must be a string and iter a count"


def _ads_shape(t):
    if not isinstance(t, list) or not all(_strings(r, ("name", "text", "url")) for r in t):
        return "a list of records name, text, url"
    return None


def _games_shape(t):
    if not isinstance(t, list) or not all(_strings(r, ("img", "url")) for r in t):
        return "a list of records img, url"
    return None


def _counts_shape(counts):
    return isinstance(counts, dict) and all(_is_int(n) and n > 0 for n in counts.values())


def _analytics_shape(t):
    if not isinstance(t, dict):
        return "not a record"
    for day, counts in t.items():
        if not DAY.match(day) or not _counts_shape(counts):
            return f"day {day!r} is no date with counts"
    return None


def _pending_shape(t):
    if t == {}:
        return None
    if not _strings(t, ("post_id", "identifier", "day")) or not _counts_shape(t.get("counts")):
        return "a pending post needs post_id, identifier, day and counts"
    return None


SHAPES = {
    "lumetta.settings": _library_shape,
    "lumetta.sounds": _sounds_shape,
    "lumetta.build.settings": _rating_shape,
    LANGUAGE + ".reklama.json": _ads_shape,
    "moregames.settings": _games_shape,
    "analytics.dat": _analytics_shape,
    "analytics.post": _pending_shape,
}


def _load(path):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8")), None
    except (OSError, ValueError) as e:
        return None, str(e).split("\n")[0]


def table_faults(folder):
    """Every stored table that does not decode, or decodes to the wrong shape; every ".damaged"."""
    faults = []
    for name, shape in SHAPES.items():
        path = os.path.join(folder, name)
        if not os.path.lexists(path):
            continue
        table, error = _load(path)
        why = error or shape(table)
        if why:
            faults.append(f"{name} is damaged: {why}")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".damaged"):
            faults.append(f"{name} appeared: the app found one of its own tables unreadable")
    return faults


def video_name(record):
    video = record.get("video")
    if isinstance(video, dict) and isinstance(video.get("file"), str):
        return video["file"]
    return encode_stem(record["id"]) + "." + LANGUAGE + ".mp4"


def encode_stem(episode_id):
    """The app's file stem of an id: letters, digits, "_", "." and "-" kept, every other byte %XX."""
    if episode_id in (".", ".."):
        return "%2E" * len(episode_id)
    keep = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-")
    return "".join(chr(b) if b in keep else "%%%02X" % b for b in episode_id.encode("utf-8"))


class Library:
    """The library file's records as a user sees them: which episodes, downloaded, favourite."""

    def __init__(self, records):
        self.records = records or []
        self.ids = [r["id"] for r in self.records if isinstance(r, dict) and isinstance(r.get("id"), str)]
        self.downloaded = {r["id"] for r in self.records if isinstance(r, dict) and r.get("is_downloaded") is True}
        self.favourites = {r["id"] for r in self.records if isinstance(r, dict) and r.get("is_favourite") is True}

    @staticmethod
    def read(folder):
        table, _ = _load(os.path.join(folder, "lumetta.settings"))
        return Library(table if isinstance(table, list) and _library_shape(table) is None else None)

    def faults(self, folder):
        faults = []
        seen = set()
        for i in self.ids:
            if i in seen:
                faults.append(f"episode {i!r} is in the library twice")
            seen.add(i)
        for r in self.records:
            if r.get("is_downloaded") is True and not os.path.isfile(os.path.join(folder, video_name(r))):
                faults.append(f"episode {r['id']!r} is marked downloaded but {video_name(r)} is not there")
            for picture in ("thumbnail", "screenshot"):
                name = r.get(picture)
                if isinstance(name, str) and not os.path.isfile(os.path.join(folder, name)):
                    faults.append(f"episode {r['id']!r} has no {picture} file {name}")
        return faults


class Allowed:
    """What the user asked for in a process: deletions and favourites taken away, by id (None: any)."""

    def __init__(self):
        self.deleted = set()
        self.unfavoured = set()


def lost_data(before, after, allowed):
    """What was there before a process and is gone after it without the user's asking."""
    faults = []
    for i in sorted(set(before.ids) - set(after.ids)):
        faults.append(f"episode {i!r} vanished from the library")
    present = set(after.ids)
    for i in sorted((before.downloaded - after.downloaded) & present):
        if i not in allowed.deleted and None not in allowed.deleted:
            faults.append(f"episode {i!r} is no longer downloaded, and no deletion was confirmed")
    for i in sorted((before.favourites - after.favourites) & present):
        gone_with_deletion = i in allowed.deleted or None in allowed.deleted
        if i not in allowed.unfavoured and None not in allowed.unfavoured and not gone_with_deletion:
            faults.append(f"episode {i!r} is no longer a favourite, and the user did not unmark it")
    return faults


def temporaries(folder):
    """The app's own leftovers of a killed run, which the next start removes (names as it makes
    them), each with what tells one file from another of the same name."""
    pattern = re.compile(r"(\.(mp4|png|png\.download|png\.part)\.part-[A-Za-z0-9]{6}|\.thumbnail\.png\.download|"
                         r"\.screenshot\.png\.download|^moregames\.\d+\.png\.part)$")
    found = set()
    for name in os.listdir(folder):
        if pattern.search(name):
            try:
                st = os.lstat(os.path.join(folder, name))
            except OSError:
                continue
            # The same name made again by the next process is another file: it is told apart.
            found.add((name, st.st_ino, st.st_mtime_ns))
    return found
