#!/usr/bin/env python3
"""The layout check catches what it is there to catch, on small trees made here:
the spellings of an include the compiler takes and of a dependency CMake takes,
and what only CMake's own graph shows (a dependency carried by a variable).

Usage: checklayout_test.py [--cmake CMAKE] [unittest arguments]
(CMake configures the trees of the graph rows; by default the one on the PATH)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("checklayout.py")
GRAPH_WRITER = Path(__file__).resolve().parents[2] / "cmake" / "KxLayout.cmake"
sys.path.insert(0, str(CHECK.parent))
import checklayout  # noqa: E402


def cmake_from_arguments():
    if sys.argv[1:2] != ["--cmake"]:
        return shutil.which("cmake")
    del sys.argv[1]
    return sys.argv.pop(1)


CMAKE = cmake_from_arguments()

# Stands for the tree's own folder in a file's text.
ROOT = "%ROOT%"


class Link:
    """A symbolic link to the target, relative to the link's folder."""

    def __init__(self, target):
        self.target = target


def make_tree(root, files):
    for name, content in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, Link):
            path.symlink_to(content.target)
        else:
            path.write_text(content.replace(ROOT, str(root)))


def run_check(root, *arguments):
    result = subprocess.run([sys.executable, str(CHECK), str(root), *map(str, arguments)], capture_output=True,
                            text=True)
    return result.returncode, result.stdout + result.stderr


def tree_problems(files):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(os.path.realpath(folder))
        make_tree(root, files)
        return "\n".join(checklayout.tree_problems(root))


SOUND = {
    "platform/a.h": "#pragma once\n",
    "timeline/b.h": '#include "platform/a.h"\n#include <vector>\n',
    "timeline/b.cpp": '#include "b.h"\n#include "timeline/b.h"\n',
    "style/c.cpp": '#include "timeline/b.h"\n#include "style/c.h"\n',
    "tests/style/c_test.cpp": '#include "style/c.h"\n#include "host/testhost.h"\n#include "tests/support/x.h"\n'
                              '#include "construction.h"\n#include <gtest/gtest.h>\n',
    "timeline/CMakeLists.txt": "kx_add_subsystem(timeline DEPS hostapi platform)\n",
    "style/CMakeLists.txt": "kx_add_subsystem(style DEPS timeline platform)\n",
    "host/CMakeLists.txt": "kx_add_subsystem(host DEPS timeline platform)\n",
    "host/tool/CMakeLists.txt": "add_executable(tool main.cpp)\ntarget_link_libraries(tool PRIVATE host)\n",
    "host/tool/main.cpp": '#include "host/testhost.h"\n',
    "styles/CMakeLists.txt": "add_library(styles STATIC x.cpp)\ntarget_link_libraries(styles PUBLIC style timeline)\n",
    # What the compiler and CMake do not read.
    "timeline/comments.cpp": '// #include "style/c.h"\n/*\n#include "style/c.h"\n*/\n'
                             'const char* s = "/*";\n#include "platform/a.h"\n'
                             'const char* r = R"x(\n#include "style/c.h"\n)x";\n',
    "timeline/sub/CMakeLists.txt": "# target_link_libraries(timeline PUBLIC style)\n"
                                   "#[[ add_dependencies(timeline style) ]]\n"
                                   'message("target_link_libraries(timeline style)")\n',
    "timeline/numbers.cpp": "int n = 1'000; // the digit separator is no character\n#include \"platform/a.h\"\n",
    # A configured template: a placeholder stands for a part of one name.
    "styles/deliverable.cpp.in": '#include "styles/@MODULE@/@CLASS_FILE@.h"\n#include "style/c.h"\n',
    # A build tree, whatever its name.
    "out-debug/CMakeCache.txt": "",
    "out-debug/generated.cpp": '#include "host/testhost.h"\n',
}

# Each row: its name, the files it adds to the sound tree, and what the report
# must say.
INCLUDE_FAULTS = [
    ("include from below to above", {"timeline/b.cpp": '#include "style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include between side-by-side folders", {"sequencing/d.h": '#include "effectspecs/e.h"\n'},
     "sequencing/d.h:1"),
    ("test of a lower folder includes a higher one", {"tests/timeline/t.cpp": '#include "style/c.h"\n'},
     "tests/timeline/t.cpp:1"),
    ("include in angle brackets", {"timeline/b.cpp": "#include <style/c.h>\n"}, "timeline/b.cpp:1"),
    ("include through the parent folder", {"timeline/b.cpp": '#include "../style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include through this folder", {"timeline/b.cpp": '#include "./style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include through a folder and back", {"timeline/b.cpp": '#include "timeline/../style/c.h"\n'},
     "timeline/b.cpp:1"),
    ("include with a doubled slash", {"timeline/b.cpp": '#include "style//c.h"\n'}, "timeline/b.cpp:1"),
    ("include with a doubled slash in angle brackets", {"timeline/b.cpp": "#include <style//c.h>\n"},
     "timeline/b.cpp:1"),
    ("include by the absolute path", {"timeline/b.cpp": f'#include "{ROOT}/style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include from a .hpp header", {"timeline/b.hpp": '#include "style/c.h"\n'}, "timeline/b.hpp:1"),
    ("include from a .hh header", {"timeline/b.hh": '#include "style/c.h"\n'}, "timeline/b.hh:1"),
    ("include from a .hxx header", {"timeline/b.hxx": '#include "style/c.h"\n'}, "timeline/b.hxx:1"),
    ("include from a .inl file", {"timeline/b.inl": '#include "style/c.h"\n'}, "timeline/b.inl:1"),
    ("include from a .cc source", {"timeline/b.cc": '#include "style/c.h"\n'}, "timeline/b.cc:1"),
    ("include from a file without suffix", {"timeline/parts": '#include "style/c.h"\n'}, "timeline/parts:1"),
    ("include in a nested folder", {"timeline/detail/b.cpp": '#include "style/c.h"\n'},
     "timeline/detail/b.cpp:1"),
    ("spaces after the hash", {"timeline/b.cpp": 'int x;\n#   include "style/c.h"\n'}, "timeline/b.cpp:2"),
    ("spaces and tabs before the hash", {"timeline/b.cpp": ' \t# include\t"style/c.h"\n'}, "timeline/b.cpp:1"),
    ("no space before the header name", {"timeline/b.cpp": "#include<style/c.h>\n"}, "timeline/b.cpp:1"),
    ("comment between hash and include", {"timeline/b.cpp": '#/**/include "style/c.h"\n'}, "timeline/b.cpp:1"),
    ("comment running over the line end", {"timeline/b.cpp": '#include /*\n*/ "style/c.h"\n'},
     "timeline/b.cpp:1"),
    ("line spliced by a backslash", {"timeline/b.cpp": 'int x;\n#inc\\\nlude \\\n"style/c.h"\n'},
     "timeline/b.cpp:2"),
    ("digraph for the hash", {"timeline/b.cpp": '%:include "style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include_next", {"timeline/b.cpp": '#include_next "style/c.h"\n'}, "timeline/b.cpp:1"),
    ("import", {"timeline/b.cpp": '#import "style/c.h"\n'}, "timeline/b.cpp:1"),
    ("include after a raw string", {"timeline/b.cpp": 'auto r = R"(x)";\n#include "style/c.h"\n'},
     "timeline/b.cpp:2"),
    ("include the check cannot read", {"timeline/b.cpp": "#define H <style/c.h>\n#include H\n"},
     "timeline/b.cpp:2: an include the check cannot read"),
    ("template whose placeholder names the folder", {"style/d.cpp.in": '#include "@CLASS_HEADER@"\n'},
     "style/d.cpp.in:1: an include the check cannot read"),
    ("link to a file of a higher folder", {"timeline/c.h": Link("../style/c.h"), "style/c.h": "int c;\n"},
     "timeline/c.h links to style/c.h"),
    ("include reaching a higher folder through a link",
     {"timeline/up": Link("../style"), "timeline/b.cpp": '#include "up/c.h"\n', "style/c.h": "int c;\n"},
     "timeline/b.cpp:1"),
]

CMAKE_FAULTS = [
    ("library depending upward", {"sequencing/CMakeLists.txt": "kx_add_subsystem(sequencing DEPS style)\n"},
     "library sequencing depends on style"),
    ("library linked upward", {"styles/CMakeLists.txt": "target_link_libraries(styles PUBLIC host)\n"},
     "library styles depends on host"),
    ("library using a folder it does not declare", {"timeline/c.cpp": '#include "utils/x.h"\n'},
     "library timeline includes utils/ without declaring it"),
    ("command in upper case", {"timeline/CMakeLists.txt": "TARGET_LINK_LIBRARIES(timeline PUBLIC style)\n"},
     "timeline/CMakeLists.txt:1: library timeline depends on style"),
    ("command in mixed case", {"timeline/CMakeLists.txt": "Kx_Add_Subsystem(timeline DEPS style)\n"},
     "timeline/CMakeLists.txt:1: library timeline depends on style"),
    ("quoted target name", {"timeline/CMakeLists.txt": 'target_link_libraries("timeline" PUBLIC "style")\n'},
     "library timeline depends on style"),
    ("bracket argument", {"timeline/CMakeLists.txt": "target_link_libraries(timeline PUBLIC [[style]])\n"},
     "library timeline depends on style"),
    ("list in one argument", {"timeline/CMakeLists.txt": 'target_link_libraries(timeline PUBLIC "platform;style")\n'},
     "library timeline depends on style"),
    ("no keyword", {"timeline/CMakeLists.txt": "target_link_libraries(timeline style)\n"},
     "library timeline depends on style"),
    ("interface keyword", {"timeline/CMakeLists.txt": "target_link_libraries(timeline INTERFACE style)\n"},
     "library timeline depends on style"),
    ("second keyword", {"timeline/CMakeLists.txt": "target_link_libraries(timeline PUBLIC platform PRIVATE style)\n"},
     "library timeline depends on style"),
    ("generator expression",
     {"timeline/CMakeLists.txt": "target_link_libraries(timeline PUBLIC $<BUILD_INTERFACE:style>)\n"},
     "library timeline depends on style"),
    ("nested generator expression",
     {"timeline/CMakeLists.txt": "target_link_libraries(timeline PUBLIC $<$<CONFIG:Debug>:style>)\n"},
     "library timeline depends on style"),
    ("arguments over several lines with a comment",
     {"timeline/CMakeLists.txt": "target_link_libraries(timeline # the order\n  PUBLIC\n  style)\n"},
     "timeline/CMakeLists.txt:1: library timeline depends on style"),
    ("link in a nested CMakeLists.txt", {"timeline/sub/CMakeLists.txt": "target_link_libraries(timeline PUBLIC style)\n"},
     "timeline/sub/CMakeLists.txt:1: library timeline depends on style"),
    ("link in a .cmake file", {"timeline/deps.cmake": "target_link_libraries(timeline PUBLIC style)\n"},
     "timeline/deps.cmake:1: library timeline depends on style"),
    ("add_dependencies", {"timeline/CMakeLists.txt": "add_dependencies(timeline style)\n"},
     "library timeline depends on style"),
    ("link_libraries for the whole folder", {"timeline/CMakeLists.txt": "link_libraries(style)\n"},
     "timeline/CMakeLists.txt:1: timeline/ depends on style"),
    ("a folder's program linked upward",
     {"timeline/tool/CMakeLists.txt": "add_executable(tltool main.cpp)\ntarget_link_libraries(tltool PRIVATE style)\n"},
     "timeline/tool/CMakeLists.txt:2: tltool of timeline/ depends on style"),
    ("a lower library linked upward from a higher folder",
     {"style/CMakeLists.txt": "kx_add_subsystem(style DEPS platform)\ntarget_link_libraries(timeline PUBLIC style)\n"},
     "style/CMakeLists.txt:2: library timeline depends on style"),
    ("a dependency on a higher folder's program", {"timeline/CMakeLists.txt": "add_dependencies(timeline tool)\n"},
     "library timeline depends on tool of host/"),
]

FOLDER_FAULTS = [
    ("folder missing from the table", {"newthing/x.cpp": "int x;\n"}, "newthing/ holds sources"),
    ("source folder named like a build folder", {"builder/x.cpp": "int x;\n"}, "builder/ holds sources"),
    ("source folder named build", {"build/x.cpp": "int x;\n"}, "build/ holds sources"),
    ("folder holding only a header of another kind", {"newthing/x.hpp": "int x;\n"}, "newthing/ holds sources"),
    ("folder holding only CMake code", {"newthing/CMakeLists.txt": "add_library(n INTERFACE)\n"},
     "newthing/ holds sources"),
]


class CheckLayoutTest(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual("", tree_problems(SOUND))

    def check_rows(self, rows):
        for name, extra, expected in rows:
            with self.subTest(name):
                self.assertIn(expected, tree_problems({**SOUND, **extra}))

    def test_each_include_fault_is_named(self):
        self.check_rows(INCLUDE_FAULTS)

    def test_each_cmake_fault_is_named(self):
        self.check_rows(CMAKE_FAULTS)

    def test_each_folder_fault_is_named(self):
        self.check_rows(FOLDER_FAULTS)

    def test_the_command_fails_on_a_fault_only(self):
        for name, files, expected in [("sound", SOUND, 0), ("fault", {**SOUND, **INCLUDE_FAULTS[0][1]}, 1)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                make_tree(Path(folder), files)
                code, out = run_check(folder)
                self.assertEqual(expected, code, out)


# A project CMake configures in a moment: no language, interface libraries.
GRAPH_TOP = f"""cmake_minimum_required(VERSION 3.20)
project(layout_case NONE)
include({GRAPH_WRITER})
foreach(folder platform timeline style)
  add_subdirectory(${{folder}})
endforeach()
cmake_language(DEFER CALL kx_write_layout_graph)
"""

GRAPH_SOUND = {
    "CMakeLists.txt": GRAPH_TOP,
    "platform/CMakeLists.txt": "add_library(platform INTERFACE)\n",
    "timeline/CMakeLists.txt": "add_library(timeline INTERFACE)\ntarget_link_libraries(timeline INTERFACE platform)\n",
    "style/CMakeLists.txt": "add_library(style INTERFACE)\ntarget_link_libraries(style INTERFACE timeline)\n"
                            "add_custom_target(style_data)\nadd_dependencies(style style_data)\n",
}

GRAPH_FAULTS = [
    ("dependency carried by a variable",
     {"timeline/CMakeLists.txt": "add_library(timeline INTERFACE)\nset(up style)\n"
                                 "target_link_libraries(timeline INTERFACE ${up})\n"},
     "target timeline of timeline/ depends on style"),
    ("dependency made by a function of a higher folder",
     {"style/CMakeLists.txt": GRAPH_SOUND["style/CMakeLists.txt"] +
      "function(use_style target)\n  add_dependencies(${target} style_data)\nendfunction()\n"
      "cmake_language(CALL use_style timeline)\n"},
     "target timeline of timeline/ depends on style_data"),
    ("dependency set as a property",
     {"timeline/CMakeLists.txt": "add_library(timeline INTERFACE)\n"
                                 "set_property(TARGET timeline APPEND PROPERTY INTERFACE_LINK_LIBRARIES style)\n"},
     "target timeline of timeline/ depends on style"),
    ("dependency on an alias",
     {"style/CMakeLists.txt": GRAPH_SOUND["style/CMakeLists.txt"] + "add_library(renamed ALIAS style)\n",
      "timeline/CMakeLists.txt": "add_library(timeline INTERFACE)\ntarget_link_libraries(timeline INTERFACE renamed)\n"},
     "target timeline of timeline/ depends on style"),
    ("dependency added by a deferred call",
     {"timeline/CMakeLists.txt": "add_library(timeline INTERFACE)\n"
                                 "cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL "
                                 "target_link_libraries timeline INTERFACE style)\n"},
     "target timeline of timeline/ depends on style"),
    ("include folder of a higher folder",
     {"timeline/CMakeLists.txt": GRAPH_SOUND["timeline/CMakeLists.txt"] +
      "target_include_directories(timeline INTERFACE ${CMAKE_SOURCE_DIR}/style)\n"},
     "target timeline of timeline/ includes from style/"),
    ("source of a higher folder",
     {"timeline/CMakeLists.txt": GRAPH_SOUND["timeline/CMakeLists.txt"] +
      "target_sources(timeline INTERFACE ${CMAKE_SOURCE_DIR}/style/c.cpp)\n",
      "style/c.cpp": "int c;\n"},
     "target timeline of timeline/ builds style/c.cpp"),
    ("folders added out of order",
     {"CMakeLists.txt": GRAPH_TOP.replace("platform timeline style", "platform style timeline")},
     "CMakeLists.txt adds style/ before timeline/"),
    ("target of a folder missing from the table",
     {"CMakeLists.txt": GRAPH_TOP + "add_subdirectory(extra)\n",
      "extra/CMakeLists.txt": "add_library(extra INTERFACE)\n"},
     "target extra of extra/ is in no folder of the table"),
]


@unittest.skipUnless(CMAKE, "CMake is not on the PATH")
class CMakeGraphTest(unittest.TestCase):
    """CMake configures the tree and writes its graph; the check reads it."""

    def check_graph(self, files):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder) / "source"
            make_tree(root, files)
            build = Path(folder) / "build"
            configured = subprocess.run([CMAKE, "-S", str(root), "-B", str(build)], capture_output=True, text=True)
            self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
            return run_check(root, build / "layout-graph.txt")

    def test_a_sound_graph_passes(self):
        code, out = self.check_graph(GRAPH_SOUND)
        self.assertEqual(code, 0, out)

    def test_each_fault_of_the_graph_is_named(self):
        for name, extra, expected in GRAPH_FAULTS:
            with self.subTest(name):
                code, out = self.check_graph({**GRAPH_SOUND, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_missing_graph_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            make_tree(Path(folder), SOUND)
            code, out = run_check(folder, Path(folder) / "no-graph.txt")
        self.assertEqual(code, 2, out)
        self.assertIn("no-graph.txt", out)


if __name__ == "__main__":
    unittest.main()
