#!/usr/bin/env python3
"""The layout check catches what it is there to catch, on a small project made
here with the project's own CMake functions, configured and built: every way
around the order that a file, an include folder, a forced include, a link or a
dependency can take, a build it cannot read, a build older than what it used
with Make and with Ninja, and two test runs that share one build folder.

Usage: checklayout_test.py [--cmake CMAKE] [unittest arguments]
(CMake configures and builds the small project; by default the one on the PATH)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("checklayout.py")
PROJECT_CMAKE = Path(__file__).resolve().parents[2] / "cmake"


def cmake_from_arguments():
    if sys.argv[1:2] != ["--cmake"]:
        return shutil.which("cmake")
    del sys.argv[1]
    return sys.argv.pop(1)


CMAKE = cmake_from_arguments()
CTEST = CMAKE and shutil.which("ctest", path=str(Path(CMAKE).parent))
CCACHE = shutil.which("ccache")
NINJA = shutil.which("ninja")
# The generators whose builds the check reads: Make (CMake's default here) and
# Ninja where it is installed.
GENERATORS = [None] + (["Ninja"] if NINJA else [])

# The check's word on a target it cannot read: not built, or older than what it
# used.
UNBUILT = re.compile(r"cannot read what the build used: (\S+) is (?:not built|older)")

# More than the small project has targets: the check names one it cannot read
# at a time.
TARGETS = 32

# Stands for the project's source folder in a file's text.
ROOT = "%ROOT%"


class Link:
    """A symbolic link to the target, relative to the link's folder."""

    def __init__(self, target):
        self.target = target

    def __eq__(self, other):
        return isinstance(other, Link) and other.target == self.target


TOP = f"""cmake_minimum_required(VERSION 3.20)
project(layout_case CXX)
include({PROJECT_CMAKE / "KxSubsystem.cmake"})
include({PROJECT_CMAKE / "KxLayout.cmake"})
foreach(folder platform utils timeline sequencing effectspecs style host)
  add_subdirectory(${{folder}})
endforeach()
add_subdirectory(tests)
cmake_language(DEFER CALL kx_add_layout_probes)
"""
PLATFORM = "kx_add_subsystem(platform)\n"
TIMELINE = "kx_add_subsystem(timeline DEPS platform)\nadd_subdirectory(sub)\n"
# A generated source from a template; a tool of a higher folder run to make a
# file, as the deliverables' style folders are made.
STYLE = """kx_add_subsystem(style DEPS timeline)
set(CLASS_HEADER style/c.h)
configure_file(deliverable.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/deliverable.cpp)
target_sources(style PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/deliverable.cpp)
add_custom_target(style_data)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/media.txt COMMAND tool
                   COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/media.txt DEPENDS tool)
add_custom_target(style_media ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/media.txt)
"""
# The tests of a folder link the test host, and so what it brings.
TESTS = """foreach(folder platform timeline style)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE ${folder} host)
endforeach()
"""

SOUND = {
    "CMakeLists.txt": TOP,
    "platform/CMakeLists.txt": PLATFORM,
    "platform/a.h": "#pragma once\nint a();\n",
    "platform/a.cpp": '#include "platform/a.h"\nint a() { return 1; }\n',
    "utils/CMakeLists.txt": "kx_add_subsystem(utils DEPS platform)\n",
    "utils/x.h": "#pragma once\n",
    "utils/x.cpp": '#include "utils/x.h"\n#include "platform/a.h"\n',
    "timeline/CMakeLists.txt": TIMELINE,
    "timeline/b.h": '#pragma once\n#include "platform/a.h"\n#include <vector>\n',
    "timeline/b.cpp": '#include "b.h"\n#include "timeline/b.h"\n',
    "timeline/two words.cpp": '#include "timeline/b.h"\n',
    # What the compiler and CMake do not read.
    "timeline/comments.cpp": '// #include "style/c.h"\n/*\n#include "style/c.h"\n*/\n'
                             'const char* s = "/*";\n#include "platform/a.h"\n'
                             'const char* r = R"x(\n#include "style/c.h"\n)x";\n',
    "timeline/sub/CMakeLists.txt": "# target_link_libraries(timeline PUBLIC style)\n"
                                   "#[[ add_dependencies(timeline style) ]]\n"
                                   'message(STATUS "target_link_libraries(timeline style)")\n',
    "sequencing/CMakeLists.txt": "kx_add_subsystem(sequencing DEPS timeline)\n",
    "sequencing/d.h": '#pragma once\n#include "timeline/b.h"\n',
    "sequencing/d.cpp": '#include "sequencing/d.h"\n',
    "effectspecs/CMakeLists.txt": "kx_add_subsystem(effectspecs DEPS timeline)\n",
    "effectspecs/e.h": '#pragma once\n#include "timeline/b.h"\n',
    "effectspecs/e.cpp": '#include "effectspecs/e.h"\n',
    "style/CMakeLists.txt": STYLE,
    "style/c.h": '#pragma once\n#include "timeline/b.h"\n',
    "style/c.cpp": '#include "style/c.h"\n',
    "style/deliverable.cpp.in": '#include "@CLASS_HEADER@"\n',
    "host/CMakeLists.txt": "kx_add_subsystem(host DEPS style)\nadd_subdirectory(tool)\n",
    "host/testhost.h": '#pragma once\n#include "platform/a.h"\n',
    "host/stopsignals.h": "#pragma once\nint stopSignals();\n",
    "host/terminaltext.h": "#pragma once\nint terminalText();\n",
    "host/host.cpp": '#include "host/testhost.h"\n#include "host/stopsignals.h"\n#include "host/terminaltext.h"\n'
                     '#include "style/c.h"\n',
    "host/tool/CMakeLists.txt": "add_executable(tool main.cpp)\n"
                                "target_include_directories(tool PRIVATE ${PROJECT_SOURCE_DIR})\n",
    "host/tool/main.cpp": '#include "host/testhost.h"\nint main() { return 0; }\n',
    "tests/CMakeLists.txt": TESTS,
    "tests/support/x.h": "#pragma once\n",
    "tests/platform/a_test.cpp": '#include "platform/a.h"\nint main() { return 0; }\n',
    "tests/timeline/b_test.cpp": '#include "timeline/b.h"\n#include "host/testhost.h"\nint main() { return 0; }\n',
    "tests/style/c_test.cpp": '#include "style/c.h"\n#include "host/testhost.h"\n#include "tests/support/x.h"\n'
                              '#include "construction.h"\nint main() { return 0; }\n',
    "tests/style/construction.h": "#pragma once\n",
    # A build tree, whatever its name.
    "out-debug/CMakeCache.txt": "",
    "out-debug/generated.cpp": '#include "host/testhost.h"\n',
}


def used_by_timeline(source):
    return f"library timeline: timeline/{source} uses style/c.h, which is not below it"


# Rows that plant files alone, each under its own names: planted together on
# one build. Each row: its name, the files it plants, what the report must say.
USE_ROWS = [
    ("include from below to above", {"timeline/up.cpp": '#include "style/c.h"\n'}, used_by_timeline("up.cpp")),
    ("include between side-by-side folders", {"sequencing/side.cpp": '#include "effectspecs/e.h"\n'},
     "library sequencing: sequencing/side.cpp uses effectspecs/e.h"),
    ("test of a lower folder includes a higher one", {"tests/timeline/up.cpp": '#include "style/c.h"\n'},
     "timeline_tests of tests/timeline/: tests/timeline/up.cpp uses style/c.h"),
    ("include in angle brackets", {"timeline/angle.cpp": "#include <style/c.h>\n"}, used_by_timeline("angle.cpp")),
    ("include through the parent folder", {"timeline/parent.cpp": '#include "../style/c.h"\n'},
     used_by_timeline("parent.cpp")),
    ("include through this folder", {"timeline/this.cpp": '#include "./style/c.h"\n'}, used_by_timeline("this.cpp")),
    ("include through a folder and back", {"timeline/back.cpp": '#include "timeline/../style/c.h"\n'},
     used_by_timeline("back.cpp")),
    ("include with a doubled slash", {"timeline/slashes.cpp": '#include "style//c.h"\n'},
     used_by_timeline("slashes.cpp")),
    ("include with a doubled slash in angle brackets", {"timeline/angleslashes.cpp": "#include <style//c.h>\n"},
     used_by_timeline("angleslashes.cpp")),
    ("include by the absolute path", {"timeline/absolute.cpp": f'#include "{ROOT}/style/c.h"\n'},
     used_by_timeline("absolute.cpp")),
    ("include from a .hpp header",
     {"timeline/b.hpp": '#include "style/c.h"\n', "timeline/hpp.cpp": '#include "timeline/b.hpp"\n'},
     used_by_timeline("hpp.cpp")),
    ("include from a .hh header",
     {"timeline/b.hh": '#include "style/c.h"\n', "timeline/hh.cpp": '#include "timeline/b.hh"\n'},
     used_by_timeline("hh.cpp")),
    ("include from a .hxx header",
     {"timeline/b.hxx": '#include "style/c.h"\n', "timeline/hxx.cpp": '#include "timeline/b.hxx"\n'},
     used_by_timeline("hxx.cpp")),
    ("include from a .inl file",
     {"timeline/b.inl": '#include "style/c.h"\n', "timeline/inl.cpp": '#include "timeline/b.inl"\n'},
     used_by_timeline("inl.cpp")),
    ("include from a file without suffix",
     {"timeline/parts": '#include "style/c.h"\n', "timeline/parts.cpp": '#include "timeline/parts"\n'},
     used_by_timeline("parts.cpp")),
    ("include in a nested folder",
     {"timeline/detail/b.h": '#include "style/c.h"\n', "timeline/nested.cpp": '#include "timeline/detail/b.h"\n'},
     used_by_timeline("nested.cpp")),
    ("spaces after the hash", {"timeline/spaces.cpp": '// second line\n#   include "style/c.h"\n'},
     used_by_timeline("spaces.cpp")),
    ("spaces and tabs before the hash", {"timeline/tabs.cpp": ' \t# include\t"style/c.h"\n'},
     used_by_timeline("tabs.cpp")),
    ("no space before the header name", {"timeline/nospace.cpp": "#include<style/c.h>\n"},
     used_by_timeline("nospace.cpp")),
    ("comment between hash and include", {"timeline/comment.cpp": '#/**/include "style/c.h"\n'},
     used_by_timeline("comment.cpp")),
    ("comment running over the line end", {"timeline/overline.cpp": '#include /*\n*/ "style/c.h"\n'},
     used_by_timeline("overline.cpp")),
    ("line spliced by a backslash", {"timeline/spliced.cpp": '// second line\n#inc\\\nlude \\\n"style/c.h"\n'},
     used_by_timeline("spliced.cpp")),
    ("digraph for the hash", {"timeline/digraph.cpp": '%:include "style/c.h"\n'}, used_by_timeline("digraph.cpp")),
    ("include_next", {"timeline/next.cpp": '#include_next "style/c.h"\n'}, used_by_timeline("next.cpp")),
    ("import", {"timeline/import.cpp": '#import "style/c.h"\n'}, used_by_timeline("import.cpp")),
    ("include after a raw string", {"timeline/raw.cpp": 'static const char* r = R"(x)";\n#include "style/c.h"\n'},
     used_by_timeline("raw.cpp")),
    ("include through a macro", {"timeline/macro.cpp": "#define H <style/c.h>\n#include H\n"},
     used_by_timeline("macro.cpp")),
    ("link to a file of a higher folder",
     {"timeline/c.h": Link("../style/c.h"), "timeline/filelink.cpp": '#include "timeline/c.h"\n'},
     used_by_timeline("filelink.cpp")),
    ("include reaching a higher folder through a link",
     {"timeline/up": Link("../style"), "timeline/folderlink.cpp": '#include "up/c.h"\n'},
     used_by_timeline("folderlink.cpp")),
    ("library using a folder it does not link", {"timeline/utils.cpp": '#include "utils/x.h"\n'},
     "library timeline uses utils/ without linking a library of it"),
    ("folder missing from the table", {"newthing/x.cpp": "int x;\n"}, "newthing/ holds sources"),
    ("source folder named like a build folder", {"builder/x.cpp": "int x;\n"}, "builder/ holds sources"),
    ("source folder named build", {"build/x.cpp": "int x;\n"}, "build/ holds sources"),
    ("folder holding only a header of another kind", {"headers/x.hpp": "int x;\n"}, "headers/ holds sources"),
    ("folder holding only CMake code", {"cmakeonly/CMakeLists.txt": "add_library(n INTERFACE)\n"},
     "cmakeonly/ holds sources"),
]

TIMELINE_LINKS_STYLE = "library timeline's link interface names <build>/style/libstyle.a, which is not below it"
PLATFORM_LINKS_HOST = "library platform's link interface names <build>/host/libhost.a, which is not below it"


def timeline(cmake):
    return {"timeline/CMakeLists.txt": cmake}


# Rows that change what CMake builds: one build each.
CMAKE_ROWS = [
    ("library depending upward", {"sequencing/CMakeLists.txt": "kx_add_subsystem(sequencing DEPS timeline style)\n"},
     "library sequencing's link interface names <build>/style/libstyle.a"),
    ("library linked upward", {"style/CMakeLists.txt": STYLE + "target_link_libraries(style PUBLIC host)\n"},
     "library style's link interface names <build>/host/libhost.a"),
    ("command in upper case", timeline(TIMELINE + "TARGET_LINK_LIBRARIES(timeline PUBLIC style)\n"),
     TIMELINE_LINKS_STYLE),
    ("command in mixed case", timeline("Kx_Add_Subsystem(timeline DEPS platform style)\nadd_subdirectory(sub)\n"),
     TIMELINE_LINKS_STYLE),
    ("quoted target name", timeline(TIMELINE + 'target_link_libraries("timeline" PUBLIC "style")\n'),
     TIMELINE_LINKS_STYLE),
    ("bracket argument", timeline(TIMELINE + "target_link_libraries(timeline PUBLIC [[style]])\n"),
     TIMELINE_LINKS_STYLE),
    ("list in one argument", timeline(TIMELINE + 'target_link_libraries(timeline PUBLIC "platform;style")\n'),
     TIMELINE_LINKS_STYLE),
    ("no keyword",
     timeline('file(GLOB sources CONFIGURE_DEPENDS "*.cpp")\nadd_library(timeline STATIC ${sources})\n'
              "target_include_directories(timeline PUBLIC ${PROJECT_SOURCE_DIR})\n"
              "target_link_libraries(timeline platform style)\nadd_subdirectory(sub)\n"),
     TIMELINE_LINKS_STYLE),
    ("interface keyword", timeline(TIMELINE + "target_link_libraries(timeline INTERFACE style)\n"),
     TIMELINE_LINKS_STYLE),
    ("second keyword", timeline(TIMELINE + "target_link_libraries(timeline PUBLIC platform PRIVATE style)\n"),
     TIMELINE_LINKS_STYLE),
    ("generator expression", timeline(TIMELINE + "target_link_libraries(timeline PUBLIC $<BUILD_INTERFACE:style>)\n"),
     TIMELINE_LINKS_STYLE),
    ("nested generator expression",
     timeline(TIMELINE + "target_link_libraries(timeline PUBLIC $<$<CONFIG:Debug>:style>)\n"), TIMELINE_LINKS_STYLE),
    ("arguments over several lines with a comment",
     timeline(TIMELINE + "target_link_libraries(timeline # the order\n  PUBLIC\n  style)\n"), TIMELINE_LINKS_STYLE),
    ("link in a nested CMakeLists.txt",
     {"timeline/sub/CMakeLists.txt": "target_link_libraries(timeline PUBLIC style)\n"}, TIMELINE_LINKS_STYLE),
    ("link in a .cmake file",
     {**timeline(TIMELINE + "include(deps.cmake)\n"),
      "timeline/deps.cmake": "target_link_libraries(timeline PUBLIC style)\n"}, TIMELINE_LINKS_STYLE),
    ("add_dependencies", timeline(TIMELINE + "add_dependencies(timeline style)\n"),
     "library timeline depends on library style, which is not below it"),
    ("link_libraries for the whole folder", timeline("link_libraries(style)\n" + TIMELINE), TIMELINE_LINKS_STYLE),
    ("a folder's program linked upward",
     {**timeline(TIMELINE + "add_subdirectory(tool)\n"),
      "timeline/tool/CMakeLists.txt": "add_executable(tltool main.cpp)\ntarget_link_libraries(tltool PRIVATE style)\n",
      "timeline/tool/main.cpp": "int main() { return 0; }\n"},
     "tltool of timeline/ links <build>/style/libstyle.a, which is not below it"),
    ("a lower library linked upward from a higher folder",
     {"style/CMakeLists.txt": STYLE + "target_link_libraries(timeline PUBLIC style)\n"}, TIMELINE_LINKS_STYLE),
    ("a dependency on a higher folder's program", timeline(TIMELINE + "add_dependencies(timeline tool)\n"),
     "library timeline depends on tool of host/, which is not below it"),
    ("dependency carried by a variable",
     timeline(TIMELINE + "set(up style)\ntarget_link_libraries(timeline PUBLIC ${up})\n"), TIMELINE_LINKS_STYLE),
    ("dependency made by a function of a higher folder",
     {"style/CMakeLists.txt": STYLE + "function(use_style target)\n  add_dependencies(${target} style_data)\n"
                                      "endfunction()\ncmake_language(CALL use_style timeline)\n"},
     "library timeline depends on style_data of style/, which is not below it"),
    ("dependency set as a property",
     timeline(TIMELINE + "set_property(TARGET timeline APPEND PROPERTY INTERFACE_LINK_LIBRARIES style)\n"),
     TIMELINE_LINKS_STYLE),
    ("dependency on an alias",
     {"style/CMakeLists.txt": STYLE + "add_library(renamed ALIAS style)\n",
      **timeline(TIMELINE + "target_link_libraries(timeline PUBLIC renamed)\n")}, TIMELINE_LINKS_STYLE),
    ("dependency added by a deferred call",
     timeline(TIMELINE + "cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL "
                         "target_link_libraries timeline PUBLIC style)\n"), TIMELINE_LINKS_STYLE),
    ("include folder of a higher folder",
     {**timeline(TIMELINE + "target_include_directories(timeline PRIVATE ${CMAKE_SOURCE_DIR}/style)\n"),
      "timeline/viafolder.cpp": '#include "c.h"\n'}, used_by_timeline("viafolder.cpp")),
    ("source of a higher folder",
     timeline(TIMELINE + "target_sources(timeline PRIVATE ${CMAKE_SOURCE_DIR}/style/c.cpp)\n"),
     "library timeline builds style/c.cpp, which is not below it"),
    ("source of another suffix",
     {**timeline(TIMELINE + "target_sources(timeline PRIVATE b.cc)\n"), "timeline/b.cc": '#include "style/c.h"\n'},
     used_by_timeline("b.cc")),
    ("template whose placeholder names the folder",
     {**timeline(TIMELINE + "set(CLASS_HEADER style/c.h)\n"
                            "configure_file(d.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/d.cpp)\n"
                            "target_sources(timeline PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/d.cpp)\n"),
      "timeline/d.cpp.in": '#include "@CLASS_HEADER@"\n'},
     "library timeline: <build>/timeline/d.cpp uses style/c.h, which is not below it"),
    ("folders added out of order",
     {"CMakeLists.txt": TOP.replace("timeline sequencing effectspecs style", "style timeline sequencing effectspecs")},
     "CMakeLists.txt adds style/ before timeline/"),
    ("target of a folder missing from the table",
     {"CMakeLists.txt": TOP + "add_subdirectory(extra)\n", "extra/CMakeLists.txt": "add_library(extra STATIC x.cpp)\n",
      "extra/x.cpp": "int extra;\n"},
     "target extra of extra/ is in no folder of the table"),
    ("an include folder given as a compile option",
     {"platform/CMakeLists.txt": PLATFORM + "target_compile_options(platform PRIVATE -I${CMAKE_SOURCE_DIR}/host)\n",
      "platform/signals.cpp": '#include "stopsignals.h"\n'},
     "library platform: platform/signals.cpp uses host/stopsignals.h, which is not below it"),
    ("a header forced in by a compile option",
     {"platform/CMakeLists.txt": PLATFORM + "target_compile_options(platform PRIVATE -include "
                                            "${CMAKE_SOURCE_DIR}/host/terminaltext.h)\n"},
     "library platform: platform/a.cpp uses host/terminaltext.h, which is not below it"),
    ("a library named by an expression that assembles it",
     {"platform/CMakeLists.txt": PLATFORM + "target_link_libraries(platform PUBLIC $<1:ho>st)\n"},
     PLATFORM_LINKS_HOST),
    ("a library linked by its file",
     {"platform/CMakeLists.txt": PLATFORM + "target_link_libraries(platform PUBLIC "
                                            "${CMAKE_BINARY_DIR}/host/libhost.a)\n"},
     PLATFORM_LINKS_HOST),
    ("an include folder whose name an expression assembles",
     {"platform/CMakeLists.txt": PLATFORM + "target_include_directories(platform PRIVATE "
                                            "${CMAKE_SOURCE_DIR}/$<1:ho>st)\n",
      "platform/clock.cpp": '#include "terminaltext.h"\n'},
     "library platform: platform/clock.cpp uses host/terminaltext.h, which is not below it"),
]


class Project:
    """The small project in a folder of its own: its sources, planted over the
    sound tree (what a planting no longer holds is removed), and the build
    folder beside them, configured once and built again after each planting."""

    def __init__(self, folder, generator=None):
        self.folder = Path(os.path.realpath(folder))
        self.root, self.build = self.folder / "source", self.folder / "build"
        self.generator = generator
        self.planted = {}
        self.environment = dict(os.environ)
        if CCACHE:
            # The same sources in another temporary folder hit the cache.
            self.environment["CCACHE_BASEDIR"] = str(self.folder)

    def plant(self, files):
        wanted = {**SOUND, **files}
        for name in set(self.planted) - set(wanted):
            (self.root / name).unlink()
        for name, content in wanted.items():
            if self.planted.get(name) != content:
                self.write(self.root / name, content)
        self.planted = wanted

    def write(self, path, content):
        path.parent.mkdir(parents=True, exist_ok=True)
        if path.is_symlink() or path.exists():
            path.unlink()
        if isinstance(content, Link):
            path.symlink_to(content.target)
        else:
            path.write_text(content.replace(ROOT, str(self.root)))

    def run(self, *command):
        result = subprocess.run([str(word) for word in command], capture_output=True, text=True,
                                env=self.environment)
        return result.returncode, result.stdout + result.stderr

    def configure(self):
        options = ["-G", self.generator] if self.generator else []
        if CCACHE:
            options.append(f"-DCMAKE_CXX_COMPILER_LAUNCHER={CCACHE}")
        return self.run(CMAKE, "-S", self.root, "-B", self.build, "-DCMAKE_BUILD_TYPE=Debug", *options)

    def make(self, target=None):
        """Builds the project, or the one target: with Make its objects alone
        (<target>/fast), which is what the check reads."""
        if target and not self.generator:
            target += "/fast"
        return self.run(CMAKE, "--build", self.build, "--parallel", "2", "--target", target or "all")

    def check(self, build=None):
        return self.run(sys.executable, CHECK, self.root, build or self.build)


class BuiltProjectTest(unittest.TestCase):
    """Tests of one project with the files planted, configured twice (the second
    configure is answered) and built before them."""
    planted = {}

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.project = Project(cls.folder.name)
        cls.project.plant(cls.planted)
        for step in (cls.project.configure, cls.project.configure, cls.project.make):
            code, out = step()
            if code:
                cls.folder.cleanup()
                raise RuntimeError(out)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()


@unittest.skipUnless(CMAKE, "CMake is not on the PATH")
class CheckLayoutTest(BuiltProjectTest):
    """The project built again after each planting."""

    def check_planted(self, files):
        """The check's report on the project with the files planted: a planting
        that changes only what CMake links needs a configure, one that changes
        what is compiled a build of the targets it changes too."""
        self.project.plant(files)
        code, out = self.project.configure()
        self.assertEqual(code, 0, out)
        code, out = self.project.check()
        for _ in range(TARGETS):
            unbuilt = UNBUILT.search(out)
            if code != 2 or not unbuilt:
                break
            code, out = self.project.make(unbuilt.group(1))
            self.assertEqual(code, 0, out)
            code, out = self.project.check()
        return code, out

    def test_a_sound_tree_passes(self):
        code, out = self.check_planted({})
        self.assertEqual(code, 0, out)
        self.assertIn("every folder builds only on the folders below it", out)

    def test_each_use_is_named(self):
        code, out = self.check_planted({name: content for _, files, _ in USE_ROWS for name, content in files.items()})
        self.assertEqual(code, 1, out)
        for name, _, expected in USE_ROWS:
            with self.subTest(name):
                self.assertIn(expected, out)

    def test_each_way_cmake_builds_is_named(self):
        for name, files, expected in CMAKE_ROWS:
            with self.subTest(name):
                code, out = self.check_planted(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


@unittest.skipUnless(CMAKE, "CMake is not on the PATH")
class UnreadableBuildTest(unittest.TestCase):
    """Without a build to read, the check fails saying so."""

    def test_each_build_it_cannot_read_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            project = Project(folder)
            project.plant({})
            steps = [
                ("a folder that is no build folder", lambda: None, project.root, "it holds no CMakeCache.txt"),
                ("a build folder configured once", self.done(project.configure), None,
                 "holds no answer of CMake's file API"),
                ("a build folder configured, not built", self.done(project.configure), None,
                 "build the project first"),
                ("a built folder", self.done(project.make), None, None),
                ("a header changed after the build", lambda: self.touch(project.root / "style/c.h"), None,
                 "is older than"),
                ("an answer cut short", lambda: self.cut_short(self.newest_answer(project)), None, "cannot read"),
                ("an answer of another shape", lambda: self.newest_answer(project).write_text("[]"), None,
                 "is malformed"),
            ]
            for name, step, build, expected in steps:
                with self.subTest(name):
                    step()
                    code, out = project.check(build)
                    self.assertEqual(2 if expected else 0, code, out)
                    self.assertIn(expected or "every folder builds", out)

    def done(self, command):
        """The command as a step that must succeed."""
        def step():
            code, out = command()
            self.assertEqual(0, code, out)
        return step

    @staticmethod
    def touch(path):
        later = time.time() + 60
        os.utime(path, (later, later))

    @staticmethod
    def newest_answer(project):
        return max((project.build / ".cmake/api/v1/reply").glob("index-*.json"))

    @staticmethod
    def cut_short(path):
        text = path.read_text()
        path.write_text(text[:len(text) // 2])


# Changes made after the build and not built, each with whether it needs a
# configure: the check refuses the stale build whatever the generator.
STALE_ROWS = [
    ("an upward include added to a source", {"timeline/b.cpp": '#include "style/c.h"\n'}, False),
    ("an upward include added to a header",
     {"timeline/b.h": SOUND["timeline/b.h"] + '#include "style/c.h"\n'}, False),
    ("a header forced in by a new compile option",
     next(files for name, files, _ in CMAKE_ROWS if name == "a header forced in by a compile option"), True),
]


@unittest.skipUnless(CMAKE, "CMake is not on the PATH")
class StaleBuildTest(unittest.TestCase):
    """A build older than its sources or flags is refused, not judged."""

    def test_each_change_not_built_is_refused(self):
        for generator in GENERATORS:
            with tempfile.TemporaryDirectory() as folder:
                project = Project(folder, generator)
                project.plant({})
                for step in (project.configure, project.configure):
                    code, out = step()
                    self.assertEqual(0, code, out)
                for name, files, configure in STALE_ROWS:
                    with self.subTest(name, generator=generator or "Make"):
                        project.plant({})
                        code, out = project.make()
                        self.assertEqual(0, code, out)
                        code, out = project.check()
                        self.assertEqual(0, code, out)
                        project.plant(files)
                        code, out = project.configure() if configure else (0, "")
                        self.assertEqual(0, code, out)
                        code, out = project.check()
                        self.assertEqual(2, code, out)
                        self.assertIn("build the project again", out)


# The project's layout tests, as the project's build folder has them.
WITH_LAYOUT_TESTS = {"CMakeLists.txt": TOP + "enable_testing()\nfind_package(Python3 REQUIRED COMPONENTS Interpreter)\n"
                                             f"kx_add_layout_check({CHECK})\n"}

# Two runs at once, several times: a race lost once fails the test.
ROUNDS = 4


@unittest.skipUnless(CTEST, "CTest is not beside CMake")
class SharedBuildFolderTest(BuiltProjectTest):
    """The layout tests of one build folder pass when two test runs share it,
    and mend an answer of CMake's that is damaged or missing."""
    planted = WITH_LAYOUT_TESTS

    def layout_tests(self):
        return subprocess.Popen([CTEST, "--test-dir", str(self.project.build), "-L", "layout", "--output-on-failure"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def assert_passed(self, *runs):
        for run in runs:
            out = run.communicate()[0]
            self.assertEqual(0, run.returncode, out)

    def test_two_runs_at_once_both_pass(self):
        for _ in range(ROUNDS):
            self.assert_passed(self.layout_tests(), self.layout_tests())

    def test_an_answer_damaged_or_missing_is_mended(self):
        answers = self.project.build / ".cmake/api/v1/reply"
        for name, pattern, damage in [
            ("cut short", "cache-v2-*.json", UnreadableBuildTest.cut_short),
            ("followed by more", "cache-v2-*.json", lambda path: path.write_text(path.read_text() + "{}\n")),
            ("of another shape", "codemodel-v2-*.json", lambda path: path.write_text("[]")),
            ("missing", "cache-v2-*.json", Path.unlink),
        ]:
            with self.subTest(name):
                damage(next(answers.glob(pattern)))
                self.assert_passed(self.layout_tests())
                self.assert_passed(self.layout_tests())


@unittest.skipUnless(CMAKE and NINJA, "CMake or Ninja is not on the PATH")
class NinjaTest(unittest.TestCase):
    """With Ninja the compiler's dependency files are in Ninja's log."""

    def test_the_log_is_read(self):
        forced = next(files for name, files, _ in CMAKE_ROWS if name == "a header forced in by a compile option")
        with tempfile.TemporaryDirectory() as folder:
            project = Project(folder, "Ninja")
            project.plant({})
            for step in (project.configure, project.configure):
                code, out = step()
                self.assertEqual(0, code, out)
            # Ninja configures again itself when a CMake file changed.
            for name, files, expected in [("sound", {}, "every folder builds"),
                                          ("forced include", forced, "platform/a.cpp uses host/terminaltext.h")]:
                with self.subTest(name):
                    project.plant(files)
                    code, out = project.make()
                    self.assertEqual(0, code, out)
                    code, out = project.check()
                    self.assertEqual(1 if files else 0, code, out)
                    self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
