#!/usr/bin/env python3
"""Every file includes only what its room may include, as the table of rooms
in docs/architecture.md says: the includes of our own headers by room, and
the headers of the watched libraries by name. A file in no room of the table
fails too, so that a new folder gets its row.

    architecture_rooms.py SOURCE_DIR     (CTest runs it)
"""
import os
import re
import sys

PROCESSES = ["zqxrays/optical/", "zqxrays/synchrotron/", "zqxrays/transition/", "zqxrays/xtr/"]
# A header's first path component or file name, and the library it belongs to.
LIBRARIES = [
    (re.compile(r"xraylib"), "xraylib"),
    (re.compile(r"sleef"), "SLEEF"),
    (re.compile(r"xxhash"), "xxHash"),
    (re.compile(r"vdt/"), "VDT"),
    (re.compile(r"nlohmann/"), "nlohmann-json"),
    (re.compile(r"CLI/"), "CLI11"),
    (re.compile(r"boost/"), "Boost"),
    (re.compile(r"(hdf5|H5[A-Za-z]*\.h)"), "HDF5"),
    (re.compile(r"mpi\.h"), "MPI"),
    (re.compile(r"pybind11/"), "pybind11"),
]
OWN_INCLUDE = re.compile(r'^\s*#\s*include\s+"(zqxrays/[^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


def read_rooms(source):
    """The rows of the table under "## Rooms, and what each may include":
    room -> (rooms it may include, libraries it may include)."""
    with open(os.path.join(source, "docs", "architecture.md")) as f:
        text = f.read()
    section = text.split("## Rooms, and what each may include", 1)[1].split("\n## ", 1)[0]
    rooms = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        room = cells[0].strip("`")
        allowed = re.findall(r"`([^`]+)`", cells[1])
        if "processes" in cells[1]:
            allowed += PROCESSES
        if "every room of `zqxrays/app/`" in cells[1]:
            allowed.append("zqxrays/app/")
        libraries = [] if cells[2] == "—" else [x.strip() for x in cells[2].split(",")]
        rooms[room] = (allowed, libraries)
    return rooms


def room_of(path, rooms):
    """The longest room of the table that holds the path, or None."""
    best = None
    for room in rooms:
        if path == room or (room.endswith("/") and path.startswith(room)):
            best = room if best is None or len(room) > len(best) else best
    return best


def may_include(target, allowed):
    """Whether a file's include of target lies in one of the allowed rooms
    (a folder stands for its sub-rooms too)."""
    return any(target == a or (a.endswith("/") and target.startswith(a)) for a in allowed)


def check(source, rooms):
    problems = []
    for top in ("zqxrays", "python"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for name in sorted(files):
                if not name.endswith((".cc", ".hh", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/")
                problems += check_file(source, path, rooms)
    return problems


def check_file(source, path, rooms):
    room = room_of(path, rooms)
    if room is None:
        return [f"{path}: in no room of the table"]
    allowed, libraries = rooms[room]
    problems = []
    with open(os.path.join(source, path), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            own = OWN_INCLUDE.match(line)
            if own:
                target = own.group(1)
                if room_of(target, rooms) != room and not may_include(target, allowed):
                    problems.append(f"{path}:{number}: room {room} may not include {target}")
                continue
            system = SYSTEM_INCLUDE.match(line)
            if system:
                for pattern, library in LIBRARIES:
                    if pattern.match(system.group(1)) and library not in libraries:
                        problems.append(f"{path}:{number}: room {room} may not use {library} "
                                        f"(<{system.group(1)}>)")
    return problems


def main(source):
    rooms = read_rooms(source)
    if len(rooms) < 10:
        print(f"the table of rooms in docs/architecture.md has {len(rooms)} rows: not found")
        return 1
    problems = check(source, rooms)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
