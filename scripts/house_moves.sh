#!/usr/bin/env bash
# Moves files to the folders of the layout in the README ("Layering") and mends what names them:
# include lines (quoted and angle-bracket), qualified names and CMake declarations.
#  - the wire contract's headers into src/protocol (parameter tags, the program login, the packed
#    parameters); where the server keeps its files into server/files;
#  - this module's own code out of the framework's folders into modules/vnmvadar: the engine, the
#    data module, the mail texts, their windows, the exported entry points, and the engines' tests;
#  - the query-by-example button and dialog among the controls' widgets they draw with;
#  - the renames that make names follow one rule.
# Safe to run again, and on a tree where others have since edited or added files: every step
# checks what is already done, and files added later beside the moved ones move with them.
# Usage: scripts/house_moves.sh   (from anywhere inside the repository; commits nothing)
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

moved=0
# mv SRC DST: git mv when SRC exists and DST does not; a file at both ends is a conflict to settle
# by hand.
mv_file() {
    local src=$1 dst=$2
    if [ -e "$src" ] && [ -e "$dst" ]; then
        echo "house_moves: both $src and $dst exist; left as they are" >&2
    elif [ -e "$src" ]; then
        mkdir -p "$(dirname "$dst")"
        git mv "$src" "$dst"
        moved=$((moved + 1))
    fi
}
# mv_glob DIR PATTERN DSTDIR: every file of DIR (no subfolders) whose name matches PATTERN
mv_glob() {
    local dir=$1 pattern=$2 dst=$3 f
    [ -d "$dir" ] || return 0
    for f in "$dir"/$pattern; do
        [ -f "$f" ] && mv_file "$f" "$dst/$(basename "$f")"
    done
    return 0
}

# 1. The wire contract.
mv_file src/process/parameter_tags.h src/protocol/parameter_tags.h
mv_glob src/process 'program_login*' src/protocol
mv_glob server/generic 'packed_params*' src/protocol
# 2. Where the server keeps its files: below the command line and the tabulation that read it.
mv_glob server/cli 'server_paths*' server/files
# 3. The module.
mv_glob src/forms 'nm_vadar*' modules/vnmvadar
mv_glob src/forms 'dtm_nm_vadar*' modules/vnmvadar
mv_glob src/forms 'mail_text*' modules/vnmvadar
mv_glob src/forms/widgets 'frm_nm_vadar*' modules/vnmvadar/widgets
mv_glob src/forms/widgets 'frm_nm_tx_mai*' modules/vnmvadar/widgets
mv_glob src/host/widgets '*' modules/vnmvadar/widgets
if [ -f src/host/CMakeLists.txt ] && [ ! -e modules/vnmvadar/loadable.cmake ]; then
    git mv src/host/CMakeLists.txt modules/vnmvadar/loadable.cmake
    moved=$((moved + 1))
fi
mv_glob tests/forms 'test_nm_vadar*' tests/vnmvadar
mv_glob tests/forms 'test_dtm_nm_vadar*' tests/vnmvadar
# 4. Notes follow forms: the engine Notas (notes/notas.h), its window TFrmNotas (notes/widgets/frm_notas.h).
mv_file src/notes/widgets/frm_notas_form.h src/notes/widgets/frm_notas.h
mv_file src/notes/widgets/frm_notas_form.cpp src/notes/widgets/frm_notas.cpp
for f in src/notes/frm_notas*.h src/notes/frm_notas*.cpp; do
    if [ -f "$f" ]; then mv_file "$f" "src/notes/$(basename "$f" | sed 's/^frm_notas/notas/')"; fi
done
mv_file tests/notes/test_frm_notas.cpp tests/notes/test_notas.cpp
# 5. The query-by-example button and dialog draw with the controls' widgets: they are controls.
mv_glob src/qbe/widgets 'vqbe*' src/controls/widgets
mv_glob src/qbe/widgets 'vsdb_qbe*' src/controls/widgets
# folders the moves emptied
for d in src/host/widgets src/qbe/widgets; do
    if [ -d "$d" ]; then rmdir --ignore-fail-on-non-empty "$d"; fi
done
echo "house_moves: $moved file(s) moved"

# 6. Include lines, names and declarations, in every source of the tree (the dependency check's
# own fixtures excepted: they spell the old layout on purpose).
python3 - <<'PY'
import os
import re
import subprocess

files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], capture_output=True, text=True,
                       check=True).stdout.split("\n")
sources = [f for f in files if f.endswith((".h", ".cpp", ".c")) and os.path.isfile(f)
           and not f.startswith(("tests/scripts/", "build"))]

INCLUDES = [
    (r"process/(parameter_tags|program_login)\.h", r"protocol/\1.h"),
    (r"server/generic/packed_params\.h", r"protocol/packed_params.h"),
    (r"server/cli/server_paths\.h", r"server/files/server_paths.h"),
    (r"forms/((?:dtm_)?nm_vadar[a-z_]*|mail_text[a-z_]*)\.h", r"modules/vnmvadar/\1.h"),
    (r"forms/widgets/(frm_nm_vadar[a-z_]*|frm_nm_tx_mai[a-z_]*)\.h", r"modules/vnmvadar/widgets/\1.h"),
    (r"host/widgets/([a-z_]+)\.h", r"modules/vnmvadar/widgets/\1.h"),
    (r"notes/frm_notas([a-z_]*)\.h", r"notes/notas\1.h"),
    (r"notes/widgets/frm_notas_form\.h", r"notes/widgets/frm_notas.h"),
    (r"qbe/widgets/(vqbe|vsdb_qbe)\.h", r"controls/widgets/\1.h"),
]
INCLUDE = re.compile(r'^(\s*#\s*include\s+)(["<])([^">]+)([">])', re.M)


def include_of(m):
    path = m.group(3)
    for old, new in INCLUDES:
        if re.fullmatch(old, path):
            path = re.sub(old, new, path)
            break
    return m.group(1) + m.group(2) + path + m.group(4)


changed = 0
for path in sources:
    text = open(path, encoding="utf-8").read()
    new = INCLUDE.sub(include_of, text)
    # the packed parameters left the server's namespace for the wire contract's
    if path.startswith("src/protocol/packed_params"):
        new = new.replace("namespace veltra::server {", "namespace veltra::protocol {")
        new = new.replace("}  // namespace veltra::server", "}  // namespace veltra::protocol")
    elif "SpecialParams" in new:
        new = re.sub(r"\bserver::SpecialParams\b", "protocol::SpecialParams", new)
        new = re.sub(r"(?<![:\w])SpecialParams::", "protocol::SpecialParams::", new)
    if new != text:
        open(path, "w", encoding="utf-8").write(new)
        changed += 1
print("house_moves: %d source(s) mended" % changed)

# The notes' engine and window change names once: while the engine's class is still TFrmNotas.
engine = next((h for h in ("src/notes/notas.h", "src/notes/frm_notas.h") if os.path.exists(h)), None)
if engine and re.search(r"^class TFrmNotas\b(?! *:)", open(engine, encoding="utf-8").read(), re.M):
    renamed = 0
    for path in sources:
        text = open(path, encoding="utf-8").read()
        new = re.sub(r"\bTFrmNotas\b", "Notas", text)
        new = re.sub(r"\bFrmNotasForm\b", "TFrmNotas", new)
        if new != text:
            open(path, "w", encoding="utf-8").write(new)
            renamed += 1
    print("house_moves: the notes' engine is Notas and its window TFrmNotas in %d source(s)" % renamed)

# The remote names, spelled once in src/protocol/remote_names.h: the tabulation's functions.
# The server's remote methods where the server registers them and the client invokes them.
METHODS = ["AS_ApplyUpdates", "AS_GetRecords", "ActualizarSalidas", "AsignaEmpresa", "BuscarFechaServidor",
           "BuscarPathProgramaArreglo", "DiviPol", "EjecutarSQL", "Generic", "Procesar"]
METHOD_CALL = re.compile(r'(\b(?:methods\.add|invoke)\(\s*)QStringLiteral\("(%s)"\)' % "|".join(METHODS))
FUNCTIONS = {"GenerarReporte": "GenerarReporte", "GenerarReporteWeb": "GenerarReporteWeb",
             "PingServicio": "PingServicio", "&CerrarProceso": "CerrarProceso"}
names = 0
for path in sources:
    if path == "src/protocol/remote_names.h":
        continue
    text = open(path, encoding="utf-8").read()
    lines = []
    for line in text.split("\n"):
        code, sep, comment = line.partition("//")
        if code.strip() == "" and sep:
            for name in FUNCTIONS:  # a comment names the function without quoting a literal
                comment = comment.replace('"%s"' % name, name)
        else:
            for name, constant in FUNCTIONS.items():
                code = code.replace('QStringLiteral("%s")' % name, "protocol::function::" + constant)
            # the command line's help names the function inside a sentence
            code = code.replace('"--out CARPETA", "GenerarReporte",', '"--out CARPETA", "ejecuta \\"GenerarReporte\\"",')
            code = re.sub(r'(?<![\\\w])"GenerarReporte"', "protocol::function::GenerarReporte", code)
        lines.append(code + sep + comment)
    new = METHOD_CALL.sub(lambda m: m.group(1) + "protocol::method::" + m.group(2), "\n".join(lines))
    if ("protocol::function::" in new or "protocol::method::" in new) and '#include "protocol/remote_names.h"' not in new:
        quoted = [m for m in re.finditer(r'^#include "[^"]+"\n', new, re.M)]
        if quoted:
            at = quoted[-1].end()
            new = new[:at] + '#include "protocol/remote_names.h"\n' + new[at:]
        else:
            first = re.search(r"^#include", new, re.M)
            at = first.start() if first else 0
            new = new[:at] + '#include "protocol/remote_names.h"\n\n' + new[at:]
    if new != text:
        open(path, "w", encoding="utf-8").write(new)
        names += 1
print("house_moves: %d source(s) name the remote functions and methods by their constants" % names)


def edit(path, pairs, append=None):
    """Replaces each old text by its new one where the new one is not there yet."""
    if not os.path.exists(path):
        return
    text = open(path, encoding="utf-8").read()
    new = text
    for old, rep in pairs:
        if old in new and (not rep or rep not in new):
            new = new.replace(old, rep, 1)
        elif old not in new and (not rep or rep not in new) and rep != "":
            # someone changed the line since: the edit is for whoever runs this to make by hand
            print("house_moves: WARNING: %s no longer holds %r; make that edit by hand" % (path, old[:70]))
    if append and append.strip().splitlines()[0] not in new:
        new = new.rstrip("\n") + "\n" + append
    if new != text:
        open(path, "w", encoding="utf-8").write(new)
        print("house_moves: " + path)


def drop_words(path, pattern, words):
    """Removes the words from the CMake calls whose first line matches pattern."""
    text = open(path, encoding="utf-8").read()
    out = []
    for call in re.split(r"(?<=\))\n", text):
        if re.search(pattern, call):
            for w in words:
                call = re.sub(r"\n  " + w + r" ", "\n  ", call)
                call = re.sub(r"[ \t]+" + w + r"\b", "", call)
        out.append(call)
    new = "\n".join(out)
    if new != text:
        open(path, "w", encoding="utf-8").write(new)
        print("house_moves: " + path)


# the server reaches the wire contract, never the process client
drop_words("server/CMakeLists.txt", r"veltra_server_library\(veltra_server_", ["veltra_process"])
edit("server/CMakeLists.txt", [(
    "veltra_server_library(veltra_server_cli cli PUBLIC veltra_platform veltra_db veltra_server_auth",
    "veltra_server_library(veltra_server_cli cli PUBLIC veltra_platform veltra_db veltra_server_auth\n"
    "  veltra_server_files")])
edit("scripts/check_dependencies.py", [('CLIENT_ONLY = {"host", "qbe",', 'CLIENT_ONLY = {"host", "process", "qbe",')])

# the module's folder and its libraries
edit("CMakeLists.txt", [("add_subdirectory(src)\n", "add_subdirectory(src)\nadd_subdirectory(modules)\n")])
if not os.path.exists("modules/CMakeLists.txt"):
    open("modules/CMakeLists.txt", "w").write(
        "# The process modules, each over the framework of src/: its engines and data modules in a core\n"
        "# library, its windows in a widget library, and the loadable library the host opens.\n"
        "add_subdirectory(vnmvadar)\n")
    subprocess.run(["git", "add", "modules/CMakeLists.txt"], check=True)
if not os.path.exists("modules/vnmvadar/CMakeLists.txt"):
    open("modules/vnmvadar/CMakeLists.txt", "w").write(
        """# The payments tabulation module (VNmVadar); its server half is server/tabulation.
# veltra_vnmvadar: the form's engine, its data module and the mail texts, over the framework's core
# (no widgets: the command line links it); veltra_vnmvadar_widgets: their windows.
veltra_library(veltra_vnmvadar . PUBLIC veltra_forms_core veltra_platform veltra_data veltra_rpc
  veltra_protocol veltra_process veltra_qbe veltra_controls PRIVATE veltra_host veltra_ui
  veltra_diagnostics veltra_language)
target_include_directories(veltra_vnmvadar PUBLIC ${PROJECT_SOURCE_DIR})

# the windows; the entry points and the main form go into the loadable library only
file(GLOB vnmvadar_widget_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.h)
list(FILTER vnmvadar_widget_srcs EXCLUDE REGEX "/widgets/(vnmvadar_module|module_exports|frm_main)\\\\.")
add_library(veltra_vnmvadar_widgets STATIC ${vnmvadar_widget_srcs})
target_link_libraries(veltra_vnmvadar_widgets PUBLIC veltra_vnmvadar veltra_widgets)
veltra_pch(veltra_vnmvadar_widgets)

include(loadable.cmake)
""")
    subprocess.run(["git", "add", "modules/vnmvadar/CMakeLists.txt"], check=True)
edit("modules/vnmvadar/loadable.cmake", [
    ("target_link_libraries(veltra_module PUBLIC veltra_widgets)",
     "target_link_libraries(veltra_module PUBLIC veltra_vnmvadar_widgets)")])
edit("src/CMakeLists.txt", [
    ('# the module\'s entry points and objects go into the loadable module only (host/CMakeLists.txt)\n'
     'list(FILTER widget_srcs EXCLUDE REGEX "/host/widgets/")\n', ""),
    ("if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/host/CMakeLists.txt)\n  add_subdirectory(host)\nendif()\n", ""),
    ("veltra_library(veltra_process process PUBLIC veltra_platform veltra_data veltra_rpc",
     "veltra_library(veltra_process process PUBLIC veltra_platform veltra_data veltra_protocol veltra_rpc"),
    ("# the forms' engines: the process form base, the tabulation form, the client form ancestor's services",
     "# the forms' engines: the process form base, the client form ancestor's services"),
])

# who links the module
edit("apps/CMakeLists.txt", [("target_link_libraries(vnmvadar PRIVATE veltra_core)",
                              "target_link_libraries(vnmvadar PRIVATE veltra_core veltra_vnmvadar)")])
edit("tests/CMakeLists.txt", [
    ("veltra_test(test_forms forms LINKS veltra_forms_core)",
     "veltra_test(test_forms forms LINKS veltra_forms_core)\n"
     "veltra_test(test_vnmvadar vnmvadar LINKS veltra_vnmvadar)"),
    ("veltra_test(test_server server LINKS veltra_testmain_gui veltra_server veltra_core)",
     "veltra_test(test_server server LINKS veltra_testmain_gui veltra_server veltra_core veltra_vnmvadar)"),
    ("veltra_test(test_integration integration LINKS veltra_testmain_gui veltra_server veltra_core)",
     "veltra_test(test_integration integration LINKS veltra_testmain_gui veltra_server veltra_core\n"
     "    veltra_vnmvadar)"),
    ("veltra_test(test_forms_widgets forms_widgets LINKS veltra_server veltra_widgets Qt6::Test)",
     "veltra_test(test_forms_widgets forms_widgets LINKS veltra_server veltra_vnmvadar_widgets Qt6::Test)"),
])
edit("bench/CMakeLists.txt", [("set(links veltra_core)", "set(links veltra_core veltra_vnmvadar)"),
                              ("list(APPEND links veltra_widgets)",
                               "list(APPEND links veltra_vnmvadar_widgets)")])
PY

# 7. Formatting of what the renames touched.
if command -v clang-format >/dev/null; then
    git diff --name-only --diff-filter=AMR HEAD -- '*.h' '*.cpp' | while read -r f; do
        [ -f "$f" ] && clang-format -i "$f"
    done
fi
echo "house_moves: done"
