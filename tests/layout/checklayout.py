#!/usr/bin/env python3
"""Holds the order of the folders: each one builds only on the folders below it.

Reads every include of every file in the folders as the compiler reads it, and
every dependency their CMake files declare however CMake lets it be spelled;
given GRAPH, the targets as CMake holds them once it has read the whole
project (cmake/KxLayout.cmake writes it into the build folder). Fails, naming
the file and line, when
  - a folder includes a header of a folder at its own level or above it, or
    holds a link into one; an include the check cannot read (a macro, a
    placeholder where the folder's name stands) counts as such an include,
  - a target of a folder declares a dependency on a target of a folder at its
    level or above it (which is also what would make two libraries depend on
    each other),
  - a library includes a header of a folder it does not declare it uses,
  - a folder with sources is missing from the table below,
  - in CMake's graph, a target depends on, builds a source of or includes from
    a folder not below its own, or stands in no folder of the table, or the top
    CMakeLists.txt adds a folder before one it builds on.
A build tree (a folder holding CMakeCache.txt, as CMake recognises one) is no
source folder, whatever its name.

Usage: checklayout.py SOURCE_DIR [GRAPH]
"""
import os
import re
import sys
from bisect import bisect_right
from pathlib import Path
from typing import NamedTuple, Optional

# The folders from the bottom up; folders on one line stand side by side and
# know nothing of each other.
LEVELS = [
    ["platform"],
    ["utils"],
    ["hostapi"],
    ["timeline"],
    ["sequencing", "effectspecs"],
    # The media selector of the cut-based engine lines its material up with the
    # virtual video source.
    ["selection"],
    ["style"],
    ["titles"],
    ["styles"],
    ["host"],
    ["benchmarks"],
]

# Folders that hold no code of the engine or the test host.
NOT_CODE = {"cmake", "docs", "examples", "scripts", "tests"}

# The tests of a folder drive it through the test host and share the tests'
# helpers: besides what their folder may include, they may include these.
TEST_EXTRAS = {"host", "tests"}

# What the compiler or CMake takes as C or C++ code, in lower case; a file of
# any other name is read for includes all the same.
CODE_SUFFIXES = {".c", ".cc", ".cp", ".cpp", ".cxx", ".c++", ".cppm", ".ixx", ".mpp", ".h", ".hh", ".hm", ".hp",
                 ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".txx", ".tcc", ".inc", ".in"}


def level_of():
    return {folder: n for n, line in enumerate(LEVELS) for folder in line}


def may_use(levels, folder, test, used):
    """Whether the folder's code (its tests' when test) may build on the folder
    used, "tests" for the tests' helpers."""
    if used == folder:
        return True
    if test:
        return used in TEST_EXTRAS or levels[used] <= levels[folder]
    if used == "tests":
        # The benchmarks take their fixtures from the tests' helpers.
        return folder == "benchmarks"
    return levels[used] < levels[folder]


def folder_of(root, path, levels):
    """The folder of the table (or "tests") a path lies in, None outside them."""
    try:
        parts = Path(path).relative_to(root).parts
    except ValueError:
        return None
    if parts and (parts[0] in levels or parts[0] == "tests"):
        return parts[0]
    return None


def is_cmake(path):
    return path.name == "CMakeLists.txt" or path.suffix == ".cmake"


def is_build_tree(folder):
    return (folder / "CMakeCache.txt").is_file()


def walk(folder):
    """(files, links) in the folder and below it; links are not followed."""
    files, links = [], []
    for base, folders, names in os.walk(folder):
        for name in folders + names:
            path = Path(base) / name
            if path.is_symlink():
                links.append(path)
            elif name in names:
                files.append(path)
    return sorted(files), sorted(links)


def read_text(path):
    """The file's text; None for a binary file (one holding a NUL byte)."""
    data = path.read_bytes()
    return None if b"\0" in data else data.decode("utf-8", errors="replace")


# ---- includes, read as the compiler reads them

# One lexeme of the spliced text: a comment, a raw string (it may span lines),
# a line end, a string or character literal, a run of code that holds none of
# these (a number's digit separators are no character literals; a name a
# literal follows may be its prefix), or one character.
LEXEME = re.compile(r"""
    (?P<comment>/\*.*?(?:\*/|\Z) | //[^\n]*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^\s()\\]{0,16})\(.*?(?:\)(?P=delimiter)"|\Z))
  | (?P<newline>\n)
  | "(?:[^"\\\n]|\\.)*"? | '(?:[^'\\\n]|\\.)*'?
  | (?:[A-Za-z_]\w*+(?!["']) | \.?[0-9](?:[eEpP][+-]|'\w|[\w.])*+ | /(?![/*]) | \.(?![0-9]) | [^\w/"'\n<.])+
  | [A-Za-z_]\w* | .
""", re.S | re.X)
INCLUDE_START = re.compile(r"\s*(?:#|%:)\s*(?:include|include_next|import)\s*$")
HEADER_NAME = re.compile(r"<[^>\n]*>?")
DIRECTIVE = re.compile(r"\s*(?:#|%:)\s*(?:include|include_next|import)\b\s*(.*)", re.S)
OPERAND = re.compile(r'"([^"]*)"|<([^>]*)>')
# What configure_file replaces.
PLACEHOLDER = re.compile(r"@|\$\{")


def splice(text):
    """The text with each backslash-newline removed, and the line number of a
    position in it."""
    pieces = re.split(r"\\\r?\n", text)
    spliced = "".join(pieces)
    splices = []
    for piece in pieces[:-1]:
        splices.append((splices[-1] if splices else 0) + len(piece))
    newlines = [m.start() for m in re.finditer("\n", spliced)]
    return spliced, lambda at: 1 + bisect_right(newlines, at - 1) + bisect_right(splices, at)


def logical_lines(text):
    """(line number, text) of each line as the preprocessor sees it: lines joined
    at a backslash-newline, a comment one space, a raw string an empty one, a
    header name in angle brackets whole."""
    spliced, line_at = splice(text)
    lines = []
    start, pieces, at = 0, [], 0
    while at < len(spliced):
        if spliced[at] == "<" and INCLUDE_START.match("".join(pieces)):
            match = HEADER_NAME.match(spliced, at)
        else:
            match = LEXEME.match(spliced, at)
        if match.lastgroup == "newline":
            lines.append((line_at(start), "".join(pieces)))
            start, pieces = match.end(), []
        else:
            pieces.append({"comment": " ", "raw": '""'}.get(match.lastgroup, match.group()))
        at = match.end()
    lines.append((line_at(start), "".join(pieces)))
    return lines


def includes(text):
    """(line number, header name, quoted) of each include; the name is None when
    a macro stands for it."""
    found = []
    for number, line in logical_lines(text):
        directive = DIRECTIVE.match(line)
        if not directive:
            continue
        operand = OPERAND.match(directive.group(1))
        if not operand:
            found.append((number, None, False))
        elif operand.group(1) is not None:
            found.append((number, operand.group(1), True))
        else:
            found.append((number, operand.group(2), False))
    return found


def reached_folders(root, source, name, quoted, levels):
    """The folders an include may reach, None when a placeholder stands where
    the folder's name would. A quoted name is looked up beside the including
    file first, then any name from the top of the tree (the build's one include
    folder); the first that exists is the one, and when none does, each may be.
    A placeholder stands for a part of one name."""
    bases = ([source.parent] if quoted else []) + [root]
    candidates = [Path(os.path.realpath(base / name)) for base in bases]
    if any(c.is_relative_to(root) and c != root and PLACEHOLDER.search(c.relative_to(root).parts[0])
           for c in candidates):
        return None
    existing = [c for c in candidates if c.is_file()]
    return {folder_of(root, c, levels) for c in existing[:1] or candidates} - {None}


def file_problems(root, path, folder, test, levels):
    text = read_text(path)
    if text is None:
        return []
    problems = []
    where = path.relative_to(root)
    for number, name, quoted in includes(text):
        reached = None if name is None else reached_folders(root, path, name, quoted, levels)
        if reached is None:
            problems.append(f"{where}:{number}: an include the check cannot read (a macro, or a placeholder for "
                            f"the folder): write the folder out")
            continue
        for target in sorted(reached):
            if not may_use(levels, folder, test, target):
                problems.append(f"{where}:{number}: {folder}/ includes {target}/, which is not below it")
    return problems


def link_problems(root, links, folder, test, levels):
    problems = []
    for link in links:
        target = Path(os.path.realpath(link))
        used = folder_of(root, target, levels)
        if used and not may_use(levels, folder, test, used):
            problems.append(f"{link.relative_to(root)} links to {target.relative_to(root)}, "
                            f"in a folder not below {folder}/")
    return problems


def code_folders(root, levels):
    """(folder of the table, its path, whether it holds that folder's tests)."""
    for folder in levels:
        yield folder, root / folder, False
        yield folder, root / "tests" / folder, True


def include_problems(root, levels):
    problems = []
    for folder, path, test in code_folders(root, levels):
        files, links = walk(path)
        problems += link_problems(root, links, folder, test, levels)
        for source in files:
            if not is_cmake(source):
                problems += file_problems(root, source, folder, test, levels)
    return problems


# ---- dependencies, read as CMake reads them

CMAKE_LEXEME = re.compile(r"""
    (?P<comment>\#\[(?P<equals>=*)\[.*?\](?P=equals)\] | \#[^\n]*)
  | (?P<bracket>\[(?P<level>=*)\[.*?\](?P=level)\])
  | (?P<quoted>"(?:[^"\\]|\\.)*")
  | (?P<open>\() | (?P<close>\))
  | (?P<space>\s+)
  | (?P<unquoted>(?:[^\s()\#"\\]|\\.)+)
""", re.S | re.X)
COMMAND_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")


def cmake_commands(text):
    """(line number, command name in lower case, [arguments]) of each command."""
    commands = []
    line, name, arguments, depth, start = 1, None, [], 0, 1
    for lexeme in CMAKE_LEXEME.finditer(text):
        kind, value = lexeme.lastgroup, lexeme.group()
        if depth == 0 and kind == "unquoted" and COMMAND_NAME.match(value):
            name, start = value.lower(), line
        elif kind == "open":
            depth += 1
        elif kind == "close" and depth:
            depth -= 1
            if depth == 0 and name:
                commands.append((start, name, arguments))
                name, arguments = None, []
        elif depth and kind == "quoted":
            arguments.append(value[1:-1])
        elif depth and kind == "bracket":
            arguments.append(value[len(lexeme.group("level")) + 2:-len(lexeme.group("level")) - 2])
        elif depth and kind == "unquoted":
            arguments.append(value)
        line += value.count("\n")
    return commands


def words(argument):
    """The names in an argument: its list elements, and inside generator
    expressions the names between the punctuation."""
    return [word for word in re.split(r"[\s;$<>:,\\]+", argument) if word]


# Commands that make a target, and those that declare what one builds on: the
# arguments after the first, or after the keyword up to the function's next
# one; link_libraries declares it for every target of its folder.
TARGET_COMMANDS = {"add_library", "add_executable", "add_custom_target", "kx_add_subsystem", "kx_add_plugin",
                   "kx_add_deliverable"}
DEPENDENCY_COMMANDS = {"target_link_libraries": None, "add_dependencies": None, "link_libraries": None,
                       "kx_add_subsystem": "DEPS", "kx_add_plugin": "LIBS"}
LINKING_COMMANDS = {"target_link_libraries", "link_libraries", "kx_add_subsystem", "kx_add_plugin"}
FUNCTION_KEYWORDS = {"DEPS", "LIBS", "SOURCES", "OUTPUT_NAME"}


class Place(NamedTuple):
    """Where code stands: a folder of the table, and whether among its tests."""
    folder: str
    test: bool

    def uses(self, levels, used):
        return may_use(levels, self.folder, self.test, used)


class Dependency(NamedTuple):
    """One name a CMake file declares a target builds on."""
    listfile: Path
    line: int
    dependent: Optional[str]  # None: every target of the folder (link_libraries)
    place: Place  # of the CMake file
    used: str
    links: bool


def cmake_files(root, levels):
    """(CMake file, its place, its commands) of the folders and their tests."""
    for folder, path, test in code_folders(root, levels):
        for listfile in walk(path)[0]:
            if is_cmake(listfile):
                text = listfile.read_text(encoding="utf-8", errors="replace")
                yield listfile, Place(folder, test), cmake_commands(text)


def defined_targets(root, levels):
    """{target: place} of the targets the folders' CMake files make; a folder's
    library belongs to its folder wherever it is made."""
    targets = {}
    for _, place, commands in cmake_files(root, levels):
        for _, name, arguments in commands:
            if name in TARGET_COMMANDS and arguments:
                targets[arguments[0]] = place
    targets.update({folder: Place(folder, False) for folder in levels})
    return targets


def listed_dependencies(name, arguments):
    keyword = DEPENDENCY_COMMANDS[name]
    listed = arguments if name == "link_libraries" else arguments[1:]
    if keyword:
        listed = listed[listed.index(keyword) + 1:] if keyword in listed else []
        listed = listed[:next((n for n, a in enumerate(listed) if a in FUNCTION_KEYWORDS), len(listed))]
    return [word for argument in listed for word in words(argument)]


def declared_dependencies(root, levels):
    declared = []
    for listfile, place, commands in cmake_files(root, levels):
        for number, name, arguments in commands:
            if name not in DEPENDENCY_COMMANDS or not arguments:
                continue
            dependent = None if name == "link_libraries" else arguments[0]
            for used in listed_dependencies(name, arguments):
                declared.append(Dependency(listfile, number, dependent, place, used, name in LINKING_COMMANDS))
    return declared


def dependent_text(target, folder):
    return f"library {target}" if target == folder else f"{target} of {folder}/"


def dependency_text(target, folder):
    return target if target == folder else f"{target} of {folder}/"


def library_problems(root, levels):
    targets = defined_targets(root, levels)
    problems = []
    for dependency in declared_dependencies(root, levels):
        if dependency.used not in targets:
            continue
        place = targets.get(dependency.dependent, dependency.place)
        used = targets[dependency.used]
        used = "tests" if used.test else used.folder
        if not place.uses(levels, used):
            who = dependent_text(dependency.dependent, place.folder) if dependency.dependent else f"{place.folder}/"
            problems.append(f"{dependency.listfile.relative_to(root)}:{dependency.line}: {who} depends on "
                            f"{dependency_text(dependency.used, used)}, which is not below it")
    return problems


def undeclared_uses(root, levels):
    """Libraries whose own files include a folder they do not link; a template
    (.in) goes into the targets that configure it, not into its folder's
    library."""
    declared = {}
    for dependency in declared_dependencies(root, levels):
        if dependency.dependent in levels and dependency.links:
            declared.setdefault(dependency.dependent, (dependency.listfile, set()))[1].add(dependency.used)
    problems = []
    for library, (listfile, dependencies) in sorted(declared.items()):
        used = set()
        for source in walk(root / library)[0]:
            text = None if is_cmake(source) or source.suffix == ".in" else read_text(source)
            for _, name, quoted in includes(text or ""):
                reached = name and reached_folders(root, source, name, quoted, levels)
                used |= reached or set()
        for folder in sorted(used - dependencies - {library, "tests"}):
            problems.append(f"{listfile.relative_to(root)}: library {library} includes {folder}/ "
                            f"without declaring it")
    return problems


def missing_folders(root, levels):
    problems = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        name = folder.name
        if name == ".git" or name in NOT_CODE or name in levels or is_build_tree(folder):
            continue
        if any(is_cmake(p) or p.suffix.lower() in CODE_SUFFIXES for p in walk(folder)[0]):
            problems.append(f"{name}/ holds sources but has no place in the table of levels "
                            f"(tests/layout/checklayout.py)")
    return problems


# ---- CMake's own graph

class Target:
    """A target of CMake's graph: the folder whose CMakeLists.txt makes it, what
    it links and depends on, its sources and include folders (each as CMake
    holds it: a list, perhaps with generator expressions)."""

    def __init__(self, folder):
        self.folder = folder
        self.depends, self.source, self.include = [], [], []

    def paths(self, kind):
        """The absolute paths among the names of the sources or include folders,
        relative names taken from the target's folder."""
        return [Path(os.path.realpath(self.folder / word)) for item in getattr(self, kind)
                for word in words(item) if "/" in word or kind == "source"]


class Graph:
    """What cmake/KxLayout.cmake writes, one record a line: the build folder,
    the folders the top CMakeLists.txt adds in order, each target and what it
    builds on."""

    def __init__(self, path, root, levels):
        self.root, self.levels = root, levels
        self.build, self.added, self.targets = None, [], {}
        for line in Path(path).read_text(encoding="utf-8").splitlines():
            kind, *values = line.split("\t")
            if kind == "build":
                self.build = Path(os.path.realpath(values[0]))
            elif kind == "added":
                self.added.append(Path(os.path.realpath(values[0])))
            elif kind == "target":
                self.targets[values[0]] = Target(Path(os.path.realpath(values[1])))
            else:
                getattr(self.targets[values[0]], kind).append(values[1])
        self.places = {name: self.place(target) for name, target in self.targets.items()}

    def place(self, target):
        """The target's place; a test program that the tests' own CMakeLists.txt
        makes belongs to the highest folder its sources test. None outside the
        table, False for a target of the tests' helpers alone."""
        parts = target.folder.relative_to(self.root).parts if target.folder.is_relative_to(self.root) else ()
        if parts and parts[0] in self.levels:
            return Place(parts[0], False)
        if parts and parts[0] == "tests" and len(parts) > 1 and parts[1] in self.levels:
            return Place(parts[1], True)
        if parts and parts[0] == "tests":
            tests = self.root / "tests"
            tested = [path.relative_to(tests).parts[0] for path in target.paths("source") if path.is_relative_to(tests)]
            tested = [folder for folder in tested if folder in self.levels]
            return Place(max(tested, key=self.levels.get), True) if tested else False
        return None

    def order_problems(self):
        problems = []
        order = [folder.name for folder in self.added if folder.parent == self.root and folder.name in self.levels]
        for n, earlier in enumerate(order):
            for later in order[n + 1:]:
                if self.levels[earlier] > self.levels[later]:
                    problems.append(f"CMakeLists.txt adds {earlier}/ before {later}/, which it builds on")
        return problems

    def used_folder(self, word):
        place = self.places.get(word)
        if place:
            return "tests" if place.test else place.folder
        return word if word in self.levels and word not in self.places else None

    def target_problems(self, name, target, place):
        problems = []
        who = f"CMake's graph: target {name} of {place.folder}/"
        for word in (word for item in target.depends for word in words(item)):
            used = self.used_folder(word)
            if used and not place.uses(self.levels, used):
                problems.append(f"{who} depends on {dependency_text(word, used)}, which is not below it")
        for path in target.paths("source"):
            used = folder_of(self.root, path, self.levels)
            if used and not place.uses(self.levels, used):
                problems.append(f"{who} builds {path.relative_to(self.root)}, which is not below it")
            elif not used and path.is_relative_to(self.root) and not path.is_relative_to(self.build):
                problems.append(f"{who} builds {path.relative_to(self.root)}, which is in no folder of the table")
        for path in target.paths("include"):
            used = folder_of(self.root, path, self.levels)
            if used and not place.uses(self.levels, used):
                problems.append(f"{who} includes from {used}/, which is not below it")
        return problems

    def problems(self):
        problems = self.order_problems()
        for name, target in sorted(self.targets.items()):
            place = self.places[name]
            if place is None:
                problems.append(f"CMake's graph: target {name} of {target.folder.relative_to(self.root)}/ is in no "
                                f"folder of the table")
            elif place:
                problems += self.target_problems(name, target, place)
        return problems


def tree_problems(root):
    levels = level_of()
    return (include_problems(root, levels) + library_problems(root, levels) + undeclared_uses(root, levels) +
            missing_folders(root, levels))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = Path(os.path.realpath(sys.argv[1]))
    problems = tree_problems(root)
    if len(sys.argv) == 3:
        try:
            problems += Graph(sys.argv[2], root, level_of()).problems()
        except OSError as error:
            print(f"cannot read CMake's graph: {error}", file=sys.stderr)
            return 2
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every folder builds only on the folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
