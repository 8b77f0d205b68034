#!/usr/bin/env python3
"""Checks the include lines of the sources against the declared library graph.

Each library of src/CMakeLists.txt (veltra_library(NAME DIR PUBLIC ... PRIVATE ...)) may include
headers of its own folder and of the libraries it declares, and never of a layer above its own;
no library may reach itself through what it declares.
Widgets (any widgets/ folder) sit above everything; the server and the command line must not
include them. Prints every offending line and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Layers from the bottom up (ARCHITECTURE.md); a library may include only its own layer and below.
# src/host holds the session context that every part of the module reads.
LAYERS = {
    "platform": 0,
    "platform/cbor": 1, "platform/ui": 1, "platform/report": 1, "platform/mail": 1,
    "platform/data": 2,
    "platform/db": 3, "platform/rpc": 3,
    "platform/soap": 4,  # over the HTTP transport of platform/rpc
    "host": 4,
    "library": 5,
    "diagnostics": 6,
    "process": 7,
    "language": 8,
    "qbe": 9,  # the lookup controls open the query-by-example dialog
    "controls": 10,
    "notes": 10,  # the notes form keeps its notes in the data access wrappers' datasets
    "forms": 11,
    "widgets": 12,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CALL = re.compile(r"veltra_library\(([^)]*)\)", re.S)


def declared_libraries():
    """NAME -> (folder, declared library names) from src/CMakeLists.txt."""
    text = open(os.path.join(ROOT, "src", "CMakeLists.txt"), encoding="utf-8").read()
    text = re.sub(r"#[^\n]*", "", text)
    libs = {}
    for call in CALL.finditer(text):
        words = call.group(1).split()
        name, folder = words[0], words[1]
        libs[name] = (folder, {w for w in words[2:] if w.startswith("veltra_")})
    return libs


def folder_of(path):
    """The library folder a src/ path belongs to ('widgets' for any widgets/ folder)."""
    parts = path.split("/")
    if "widgets" in parts:
        return "widgets"
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0] if len(parts) > 1 else None


def sources(folder):
    """The files of one library: its folder, without subfolders (those are libraries of their own)."""
    base = os.path.join(ROOT, folder)
    for f in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        if f.endswith((".h", ".cpp")):
            yield os.path.join(base, f)


def includes(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m and os.path.exists(os.path.join(ROOT, "src", m.group(1))):
                yield number, m.group(1)


def main():
    libs = declared_libraries()
    by_folder = {folder: name for name, (folder, _) in libs.items()}
    problems = []

    def report(path, number, text):
        problems.append("%s:%d: %s" % (os.path.relpath(path, ROOT), number, text))

    for name, (folder, links) in sorted(libs.items()):
        own = LAYERS.get(folder)
        if own is None:
            problems.append("src/CMakeLists.txt: %s (src/%s) has no layer in %s" % (name, folder, __file__))
            continue
        for dep in sorted(links):
            if dep == "veltra_widgets":
                problems.append("src/CMakeLists.txt: %s declares the widget library" % name)
            dep_folder = libs.get(dep, (None,))[0]
            if dep_folder is not None and LAYERS.get(dep_folder, -1) > own:
                problems.append("src/CMakeLists.txt: %s declares %s, a layer above it" % (name, dep))
        for path in sources(os.path.join("src", folder)):
            for number, header in includes(path):
                target = folder_of(header)
                if target == folder:
                    continue
                if target == "widgets":
                    report(path, number, "%s includes the widget header %s" % (name, header))
                elif LAYERS.get(target, 99) > own:
                    report(path, number, "%s includes %s of the layer above it (src/%s)" % (name, header, target))
                elif by_folder.get(target) not in links:
                    report(path, number, "%s includes %s but does not declare %s" %
                           (name, header, by_folder.get(target, "src/" + str(target))))

    # no library reaches itself through what it declares
    def cycle_from(start):
        path, seen = [start], set()

        def walk(name):
            for dep in sorted(libs.get(name, (None, set()))[1]):
                if dep == start:
                    return path + [dep]
                if dep in libs and dep not in seen:
                    seen.add(dep)
                    path.append(dep)
                    found = walk(dep)
                    if found:
                        return found
                    path.pop()
            return None

        return walk(start)

    for name in sorted(libs):
        cycle = cycle_from(name)
        if cycle and cycle[0] == min(cycle):
            problems.append("src/CMakeLists.txt: a cycle of declared libraries: " + " -> ".join(cycle))

    # the server and the command line link the core only
    for program in ("server", "apps/vnmvadar"):
        for base, _, files in os.walk(os.path.join(ROOT, program)):
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    path = os.path.join(base, f)
                    for number, header in includes(path):
                        if folder_of(header) == "widgets":
                            report(path, number, "%s/ includes the widget header %s" % (program, header))

    for p in problems:
        print(p)
    if problems:
        print("%d dependency problem(s)" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
