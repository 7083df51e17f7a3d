#!/usr/bin/env python3
"""The house check: every include and call in src/ points down the order of the rooms.

    tools/house/house.py src            # one line per arrow that points up; status 1 if there is any
    tools/house/house.py --arrows src   # the picture: each arrow between two rooms, and how many

A room is a folder of src/ (each backend of the platform is a room of its own). A file includes
only its own room and the rooms below it; a backend is included only by the driver and main,
which pick one; SDL, curl and mpv headers are included only by the backends.

Three things make an arrow from one room to another:
- an #include of a header of the other room;
- a forward declaration of a type the other room defines (`class Library;` in the shell): it is
  how a lower room would hold or call a module above it without an include;
- a member function defined in another folder than the header of its class (the shell's context
  defined in app/): every caller of the header then calls into that folder. A header's functions
  are defined beside it.
"""

import os
import re
import sys

# From the top down: a room includes itself and the rooms after it.
ORDER = ["main", "driver", "app", "screens", "library", "outreach", "layouts", "shell", "platform"]

# The backends and the pieces they are made of stand beside the platform's interfaces: each
# includes the interfaces ("platform") and the pieces named here, and only the rooms that pick
# a backend include one.
BACKENDS = {
    "platform/sdl": ["platform/net", "platform/render"],
    "platform/headless": ["platform/render"],
    "platform/net": [],
    "platform/render": [],
}
PICKERS = ["main", "driver"]

# Libraries of the desktop that app code never sees.
BACKEND_ONLY_HEADERS = re.compile(r"^(SDL[^/]*\.h|SDL2/.*|curl/.*|mpv/.*)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# At namespace scope, which in this tree is the first column (namespaces are not indented).
FORWARD = re.compile(r"^(?:class|struct)\s+(\w+)\s*;")
DEFINITION = re.compile(r"^(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?:[:{]|$)")
# A member function defined at namespace scope: `std::string EpisodeRecord::pkText() const {`.
MEMBER = re.compile(r"^(?:[\w:<>,*&]+\s+)*[*&]?(\w+)::(~?\w+)\s*\(")
SOURCE = (".h", ".hpp", ".cpp", ".cc")
HEADER = (".h", ".hpp")

PICTURE = (" > ".join(ORDER) + " (its interfaces); beside them the backends " + ", ".join(BACKENDS) +
           ", which only " + " and ".join(PICKERS) + " include")


def room_of(relative):
    """The room of a path relative to src/, or None for a path in no room."""
    parts = relative.split("/")
    if len(parts) == 1:
        return "main" if parts[0] == "main.cpp" else None
    if parts[0] == "platform" and len(parts) > 2:
        sub = "platform/" + parts[1]
        return sub if sub in BACKENDS else None
    return parts[0] if parts[0] in ORDER else None


def may_include(room, target):
    if room == target:
        return True
    if room in BACKENDS:
        return target == "platform" or target in BACKENDS[room]
    if target in BACKENDS:
        return room in PICKERS
    return ORDER.index(target) > ORDER.index(room)


def why_not(room, target):
    if room in BACKENDS:
        return f"{room} includes only {', '.join(BACKENDS[room] + ['platform'])}"
    if target in BACKENDS:
        return f"{target} is a backend: only {' and '.join(PICKERS)} pick one"
    return f"{target} lies above {room}"


def source_files(src):
    """(path relative to src/, lines) of every source file, in a stable order."""
    found = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    found.append((os.path.relpath(path, src).replace(os.sep, "/"), f.read().splitlines()))
    return found


def defining_headers(files):
    """Each type name a header defines at namespace scope, with the headers that define one."""
    headers = {}
    for relative, lines in files:
        if relative.endswith(HEADER):
            for line in lines:
                m = DEFINITION.match(line)
                if m:
                    headers.setdefault(m.group(1), set()).add(relative)
    return headers


def survey(src):
    """Every arrow between two rooms as (from, to, where, what), and the lines of what is wrong
    without being an arrow (a file in no room, an include of no file, a desktop library)."""
    files = source_files(src)
    headers = defining_headers(files)
    found, other = [], []
    for relative, lines in files:
        where = "src/" + relative
        room = room_of(relative)
        if room is None:
            other.append(f"{where}: lies in no room of the house")
            continue
        for number, line in enumerate(lines, 1):
            at = f"{where}:{number}"
            m = INCLUDE.match(line)
            if m:
                quote, name = m.groups()
                if quote == "<":
                    if BACKEND_ONLY_HEADERS.match(name) and room not in BACKENDS:
                        other.append(f"{at}: {room} includes <{name}>: only the backends "
                                     f"({', '.join(BACKENDS)}) include SDL, curl or mpv")
                    continue
                target = room_of(name) if os.path.isfile(os.path.join(src, name)) else None
                if target is None:
                    other.append(f'{at}: {room} includes "{name}", which names no file in a room of src/ '
                                 f"(includes are written from src/)")
                elif target != room:
                    found.append((room, target, at, f"includes {name}"))
                continue
            m = FORWARD.match(line)
            if m and m.group(1) in headers:
                rooms = sorted({room_of(h) for h in headers[m.group(1)]} - {None})
                # A name defined in several rooms: the declaration may mean any one it may reach.
                if rooms and room not in rooms and not any(may_include(room, r) for r in rooms):
                    found.append((room, rooms[0], at, f"declares {m.group(1)}, which {rooms[0]} defines"))
                continue
            m = MEMBER.match(line)
            if m and not relative.endswith(HEADER) and m.group(1) in headers:
                declared = sorted(headers[m.group(1)])
                if not any(os.path.dirname(h) == os.path.dirname(relative) for h in declared):
                    # The header's callers call into this file: the arrow runs from the header's room.
                    home = room_of(declared[0])
                    if home:
                        found.append((home, room, at, f"defines {m.group(1)}::{m.group(2)}, which src/{declared[0]} "
                                                      f"declares: a header's functions are defined beside it"))
    return found, other


def check(src):
    """The arrows that point up and the other faults, one line each."""
    found, other = survey(src)
    problems = []
    for room, target, at, what in found:
        if what.startswith("defines"):
            problems.append(f"{at}: {what}")  # in whichever direction: beside its header or wrong
        elif not may_include(room, target):
            problems.append(f"{at}: {room} {what}: {why_not(room, target)}")
    return sorted(problems + other)


def print_arrows(src):
    found, _ = survey(src)
    counts = {}
    for room, target, _, _ in found:
        counts[(room, target)] = counts.get((room, target), 0) + 1
    up = 0
    for (room, target), n in sorted(counts.items()):
        wrong = not may_include(room, target)
        up += wrong
        print(f"{room} -> {target}: {n}{'  (up)' if wrong else ''}")
    rooms = {r for pair in counts for r in pair}
    print(f"{len(rooms)} rooms, {len(counts)} arrows, {up} up")


def main(argv):
    args = argv[1:]
    show_arrows = args[:1] == ["--arrows"]
    if show_arrows:
        args = args[1:]
    if len(args) != 1 or not os.path.isdir(args[0]):
        print(f"usage: {argv[0]} [--arrows] SRC_DIR", file=sys.stderr)
        return 2
    if show_arrows:
        print_arrows(args[0])
        return 0
    problems = check(args[0])
    for line in problems:
        print(line)
    if problems:
        print(f"house: {len(problems)} arrow(s) point the wrong way; the order, top down: {PICTURE}")
        return 1
    print("house: every arrow points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
