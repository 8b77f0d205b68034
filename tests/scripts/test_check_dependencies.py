#!/usr/bin/env python3
"""The dependency check on small trees: a clean one passes, each kind of breach fails it."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_dependencies.py")

SRC_CMAKE = """
veltra_library(veltra_platform platform PUBLIC Qt6::Core)
veltra_library(veltra_protocol protocol PUBLIC veltra_platform)
veltra_library(veltra_forms_core forms PUBLIC veltra_platform veltra_protocol)
"""
SERVER_CMAKE = """
veltra_server_library(veltra_server_xlsx xlsx PUBLIC veltra_platform)
veltra_server_library(veltra_server_app app PUBLIC veltra_platform veltra_protocol)
veltra_server_library(veltra_server_tabulation tabulation PUBLIC veltra_protocol veltra_server_app
  veltra_server_xlsx)
"""
CLEAN = {
    "src/CMakeLists.txt": SRC_CMAKE,
    "server/CMakeLists.txt": SERVER_CMAKE,
    "src/platform/error.h": "#pragma once\n",
    "src/protocol/remote_names.h": '#pragma once\n#include "platform/error.h"\n',
    "src/forms/nm_vadar.h": '#pragma once\n#include <protocol/remote_names.h>\n',
    "src/forms/widgets/frm_nm_vadar.h": '#pragma once\n#include "forms/nm_vadar.h"\n',
    "server/xlsx/workbook.h": '#pragma once\n#include "platform/error.h"\n',
    "server/app/app_server.h": '#pragma once\n#include "protocol/remote_names.h"\n',
    "server/tabulation/tabulation_sheet.h": '#pragma once\n#include "server/xlsx/workbook.h"\n'
                                            '#include "server/app/app_server.h"\n',
    "server/main.cpp": '#include "server/app/app_server.h"\n',
    "apps/vnmvadar/main.cpp": '#include "forms/nm_vadar.h"\n',
    "tests/forms/test_nm_vadar.cpp": '#include "forms/widgets/frm_nm_vadar.h"\n',
}


class CheckDependencies(unittest.TestCase):
    def run_on(self, changes):
        with tempfile.TemporaryDirectory() as root:
            files = dict(CLEAN)
            files.update(changes)
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_a_clean_tree_passes(self):
        code, out = self.run_on({})
        self.assertEqual((code, out), (0, ""))

    def test_each_breach_fails_naming_its_line(self):
        cases = [
            ("the server includes a form header", "server/app/app_server.cpp",
             '#include "server/app/app_server.h"\n#include "forms/nm_vadar.h"\n', "app_server.cpp:2:"),
            ("the spreadsheet writer includes the tabulation", "server/xlsx/workbook.cpp",
             '#include "server/tabulation/tabulation_sheet.h"\n', "workbook.cpp:1:"),
            ("an angle-bracket include of a higher layer", "src/protocol/login.h",
             "#pragma once\n#include <forms/nm_vadar.h>\n", "login.h:2:"),
            ("the protocol includes a widget", "src/protocol/names.cpp",
             '#include "forms/widgets/frm_nm_vadar.h"\n', "names.cpp:1:"),
            ("the command line includes a widget", "apps/vnmvadar/job.cpp",
             '#include <forms/widgets/frm_nm_vadar.h>\n', "job.cpp:1:"),
            ("an include of a library not declared", "server/xlsx/rows.cpp",
             '#include "protocol/remote_names.h"\n', "rows.cpp:1:"),
            ("the server declares a form library", "server/CMakeLists.txt",
             SERVER_CMAKE + "veltra_server_library(veltra_server_notes notes PUBLIC veltra_forms_core)\n",
             "veltra_server_notes declares veltra_forms_core"),
            ("a cycle of declarations", "src/CMakeLists.txt",
             SRC_CMAKE.replace("protocol PUBLIC veltra_platform", "protocol PUBLIC veltra_platform veltra_forms_core"),
             "cycle"),
        ]
        for what, path, text, expected in cases:
            with self.subTest(what):
                code, out = self.run_on({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
