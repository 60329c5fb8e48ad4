#!/usr/bin/env python3
"""The layout check catches what it is there to catch, on a small tree made here."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("checklayout.py")


def make_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        make_tree(root, files)
        result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return result.returncode, result.stdout


SOUND = {
    "platform/a.h": "#pragma once\n",
    "timeline/b.h": '#include "platform/a.h"\n',
    "style/c.cpp": '#include "timeline/b.h"\n#include "style/c.h"\n',
    "tests/style/c_test.cpp": '#include "style/c.h"\n#include "host/testhost.h"\n#include "tests/support/x.h"\n',
    "timeline/CMakeLists.txt": "kx_add_subsystem(timeline DEPS hostapi platform)\n",
}


class CheckLayoutTest(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run_check(SOUND)
        self.assertEqual(code, 0, out)

    def test_each_fault_is_named(self):
        cases = [
            ("include from below to above", {"timeline/b.cpp": '#include "style/c.h"\n'}, "timeline/b.cpp:1"),
            ("include between side-by-side folders", {"sequencing/d.h": '#include "effectspecs/e.h"\n'},
             "sequencing/d.h:1"),
            ("test of a lower folder includes a higher one", {"tests/timeline/t.cpp": '#include "style/c.h"\n'},
             "tests/timeline/t.cpp:1"),
            ("library depending upward", {"sequencing/CMakeLists.txt": "kx_add_subsystem(sequencing DEPS style)\n"},
             "library sequencing depends on style"),
            ("library linked upward", {"styles/CMakeLists.txt": "target_link_libraries(styles PUBLIC host)\n"},
             "library styles depends on host"),
            ("folder missing from the table", {"newthing/x.cpp": "int x;\n"}, "newthing/ holds sources"),
            ("library using a folder it does not declare", {"timeline/c.cpp": '#include "utils/x.h"\n'},
             "library timeline includes utils/ without declaring it"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                code, out = run_check({**SOUND, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
