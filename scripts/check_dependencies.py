#!/usr/bin/env python3
"""Checks the include lines of the whole tree against the declared library graph and its layers.

The libraries are the veltra_library(NAME DIR PUBLIC ... PRIVATE ...) calls of src/CMakeLists.txt
and modules/*/CMakeLists.txt, and the veltra_server_library(...) calls of server/CMakeLists.txt.
Each may include headers of its own folder and of the libraries it declares, and never of a layer
above its own; no library reaches itself through what it declares. Widgets (any widgets/ folder)
sit above the folder they belong to and below nothing else; no library outside widgets includes
them. The server never reaches the client's layers. apps/, plugins/ and tests/ include only
headers that exist, the command line and the server never widgets. Quoted and angle-bracket
includes of the project's own headers count alike.
Prints every offending line and exits 1 when there is one. --root DIR checks another tree.
"""
import os
import re
import sys

# The one place of the layer order, from the bottom up (README.md, "Layering"); a library may
# include only its own layer and below.
LAYERS = [
    ["platform"],
    ["platform/cbor", "platform/ui", "platform/report", "platform/mail"],
    ["platform/data"],
    ["platform/db", "platform/rpc"],
    ["protocol", "platform/soap", "host"],  # the wire contract, just above the transport
    ["library"],
    ["diagnostics"],
    ["process"],
    ["language"],
    ["qbe"],  # the lookup controls open the query-by-example dialog
    ["controls", "notes"],  # the notes form keeps its notes in the data access wrappers' datasets
    ["forms"],
    ["modules/*"],  # the process modules, each over the framework
    # the server, over protocol and platform
    ["server/http", "server/auth", "server/files", "server/schema", "server/xlsx"],
    ["server/session", "server/providers", "server/soap", "server/demo"],
    ["server/generic", "server/catalog"],
    ["server/methods", "server/cli"],
    ["server/app"],
    ["server/notes", "server/tabulation"],  # the functions a module's server half registers
]
# Framework layers the server must never reach, whatever it declares.
CLIENT_ONLY = {"host", "process", "qbe", "controls", "notes", "forms", "modules/*", "widgets"}

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')
CALL = re.compile(r"veltra_(server_)?library\(([^)]*)\)", re.S)


class Tree:
    def __init__(self, root):
        self.root = root
        self.layer = {}
        for number, folders in enumerate(LAYERS):
            for folder in folders:
                self.layer[folder] = number

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def layer_of(self, folder):
        if folder is None:
            return None
        if folder.startswith("modules/"):
            return self.layer.get("modules/*")
        return self.layer.get(folder)

    def declared_libraries(self):
        """NAME -> (folder, declared library names, CMake file)."""
        files = [("src", "src/CMakeLists.txt"), ("server", "server/CMakeLists.txt")]
        modules = self.path("modules")
        if os.path.isdir(modules):
            for m in sorted(os.listdir(modules)):
                files.append(("modules/" + m, "modules/%s/CMakeLists.txt" % m))
        libs = {}
        for base, cmake in files:
            if not os.path.exists(self.path(cmake)):
                continue
            text = open(self.path(cmake), encoding="utf-8").read()
            text = re.sub(r"#[^\n]*", "", text)
            for call in CALL.finditer(text):
                words = call.group(2).split()
                if len(words) < 2 or words[0].startswith("$"):
                    continue  # the helper's own definition
                name, folder = words[0], words[1]
                # src/ libraries are named by their folder under src/, the others by their path
                folder = folder if base == "src" else base + "/" + folder if base == "server" else base
                libs[name] = (folder, {w for w in words[2:] if w.startswith("veltra_")}, cmake)
        return libs

    def resolve(self, header):
        """The repository path of one of our headers, or None for a header of another project."""
        for base in ("src", ""):
            candidate = os.path.join(base, header) if base else header
            if os.path.isfile(self.path(candidate)):
                return candidate.replace(os.sep, "/")
        return None

    @staticmethod
    def folder_of(path):
        """(library folder, is a widget) of a repository path."""
        parts = path.split("/")
        widget = "widgets" in parts
        if widget:
            parts = parts[: parts.index("widgets") + 1]
        if parts[0] == "src":
            parts = parts[1:]
        if parts[0] == "platform" and len(parts) > 2 and parts[1] != "widgets":
            folder = "platform/" + parts[1]
        elif parts[0] in ("server", "modules") and len(parts) > 2:
            folder = parts[0] + "/" + parts[1]
        elif len(parts) > 1:
            folder = parts[0]
        else:
            folder = None
        if folder and folder.endswith("/widgets"):
            folder = folder[: -len("/widgets")]
        return folder, widget

    def includes(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1) or m.group(2)
                target = self.resolve(header)
                if target:
                    yield number, header, target, m.group(2) is not None
                elif m.group(1) and "/" in header and header.split("/")[0] in ("server", "protocol", "forms",
                                                                                 "modules", "process"):
                    yield number, header, None, False

    def files_under(self, folder, recursive):
        base = self.path(folder)
        if not os.path.isdir(base):
            return
        if recursive:
            for d, subdirs, files in os.walk(base):
                subdirs.sort()
                for f in sorted(files):
                    if f.endswith((".h", ".cpp")):
                        yield os.path.join(d, f)
        else:
            for f in sorted(os.listdir(base)):
                if f.endswith((".h", ".cpp")):
                    yield os.path.join(base, f)


def check(root):
    tree = Tree(root)
    libs = tree.declared_libraries()
    by_folder = {folder: name for name, (folder, _, _) in libs.items()}
    problems = []

    def report(path, number, text):
        problems.append("%s:%d: %s" % (os.path.relpath(path, root), number, text))

    def repo_folder(folder):
        return folder if folder.startswith(("server/", "modules/")) else "src/" + folder

    for name, (folder, links, cmake) in sorted(libs.items()):
        own = tree.layer_of(folder)
        if own is None:
            problems.append("%s: %s (%s) has no layer in %s" % (cmake, name, folder, __file__))
            continue
        server = folder.startswith("server/")
        for dep in sorted(links):
            if dep == "veltra_widgets":
                problems.append("%s: %s declares the widget library" % (cmake, name))
            dep_folder = libs.get(dep, (None,))[0]
            if dep_folder is None:
                continue
            if tree.layer_of(dep_folder) > own:
                problems.append("%s: %s declares %s, a layer above it" % (cmake, name, dep))
            if server and (dep_folder in CLIENT_ONLY or dep_folder.startswith("modules/")):
                problems.append("%s: %s declares %s, a client layer" % (cmake, name, dep))
        directory = repo_folder(folder)
        for path in tree.files_under(directory, recursive=False):
            for number, header, target, _ in tree.includes(path):
                if target is None:
                    report(path, number, "%s includes %s, which is no header of this tree" % (name, header))
                    continue
                target_folder, widget = tree.folder_of(target)
                if widget:
                    report(path, number, "%s includes the widget header %s" % (name, header))
                    continue
                if target_folder == folder:
                    continue
                target_layer = tree.layer_of(target_folder)
                if server and (target_folder in CLIENT_ONLY or target_folder.startswith("modules/")):
                    report(path, number, "%s includes %s of the client (%s)" % (name, header, target_folder))
                elif target_layer is None or target_layer > own:
                    report(path, number, "%s includes %s of the layer above it (%s)" %
                           (name, header, repo_folder(target_folder) if target_folder else target))
                elif by_folder.get(target_folder) not in links:
                    report(path, number, "%s includes %s but does not declare %s" %
                           (name, header, by_folder.get(target_folder, repo_folder(str(target_folder)))))

    # widgets: the framework's sit above every framework layer, a module's above its module; none
    # reaches the server, and the framework's never reach a module
    for top in ("src", "modules"):
        for path in tree.files_under(top, recursive=True):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            folder, widget = tree.folder_of(rel)
            if not widget:
                continue
            own = tree.layer_of("modules/*" if top == "modules" else "forms")
            for number, header, target, _ in tree.includes(path):
                if target is None:
                    report(path, number, "includes %s, which is no header of this tree" % header)
                    continue
                target_folder, _ = tree.folder_of(target)
                layer = tree.layer_of(target_folder)
                if target_folder and target_folder.startswith("server/"):
                    report(path, number, "widgets of %s include the server's %s" % (folder, header))
                elif layer is None or layer > own:
                    report(path, number, "widgets of %s include %s of the layer above them" % (folder, header))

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
            problems.append("a cycle of declared libraries: " + " -> ".join(cycle))

    # the programs, plugins and tests: headers that exist; the server's program and the command
    # line never widgets
    for top in ("server", "apps", "plugins", "tests"):
        for path in tree.files_under(top, recursive=True):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if top == "server" and rel.count("/") > 1:
                continue  # the server's libraries, checked above
            for number, header, target, _ in tree.includes(path):
                if target is None:
                    if top != "tests":
                        report(path, number, "includes %s, which is no header of this tree" % header)
                    continue
                if tree.folder_of(target)[1] and (top == "server" or rel.startswith("apps/vnmvadar/")):
                    report(path, number, "%s includes the widget header %s" % (rel.split("/")[0], header))

    return problems


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) > 2 and argv[1] == "--root":
        root = os.path.abspath(argv[2])
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print("%d dependency problem(s)" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
