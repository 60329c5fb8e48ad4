#!/usr/bin/env python3
"""Holds the order of the folders on what the build used: each folder builds
only on the folders below it.

Reads the build folder:
  - CMake's code model, from its file API (cmake/KxLayout.cmake asks for it):
    the targets, the folder whose CMakeLists.txt makes each, their sources,
    what they depend on and their link lines as CMake evaluated them. A
    library's link interface shows only in the link lines of what links it, so
    a probe program per library links it alone, and the probe's link line is
    the library's own;
  - the compiler's dependency files: every file each object used, whatever
    spelling, flag or forced include brought it in; Make keeps them beside the
    objects, Ninja in its log (ninja -t deps), with the command that built each
    object.
A file in the build folder belongs to the target whose artifact or generated
source it is, else to the folder whose build folder holds it; a file outside
the source and build folders is the system's, and is not judged.

Fails, naming the target, when
  - an object used a file of a folder that is not below its target's folder,
    or a target builds such a file,
  - a link line names such a file (a library named as a target, a file or an
    expression, a search folder); a test program may link what the test host
    and the tests' helpers bring with them,
  - a target depends on a target of such a folder (a tool that a custom
    command runs while it makes files aside),
  - a library uses headers of a folder that builds a library without linking
    one of it,
  - a target stands in no folder of the table, or the top CMakeLists.txt adds a
    folder before one it builds on.
From the tree's text it reads one fact no build shows: which top folders hold
sources, since a folder that no target builds must still have its place in the
table. A build tree (a folder holding CMakeCache.txt) is no source folder.
It judges the configuration the folder builds. Without a build to read (no
code model, or one older than the last configure; an object not built, or
older than a file it used or its flags), it fails with code 2 saying so: it
never passes on nothing.

CMake answers the code model's question only when it configures a folder where
the question already stands. With --cmake the check configures the build
folder again first, and throws away an answer it cannot read and asks again,
since CMake keeps a reply file whose name is already there, however damaged.
Checks of one build folder take turns: one that configures holds the folder's
lock (CMakeFiles/layout-check.lock) alone, from its configure to its last read;
checks that only read share it.

Usage: checklayout.py [--cmake CMAKE] SOURCE_DIR BUILD_DIR
"""
import contextlib
import fcntl
import functools
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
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
# helpers: besides what their folder may use, they may use these.
TEST_EXTRAS = {"host", "tests"}

# What the compiler or CMake takes as C or C++ code, in lower case.
CODE_SUFFIXES = {".c", ".cc", ".cp", ".cpp", ".cxx", ".c++", ".cppm", ".ixx", ".mpp", ".h", ".hh", ".hm", ".hp",
                 ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".txx", ".tcc", ".inc", ".in"}

# cmake/KxLayout.cmake names the probe of library L "layout_probe.L".
PROBE = "layout_probe."

# The commands whose dependencies are the tools run while files are made.
CUSTOM_COMMANDS = {"add_custom_command", "add_custom_target"}

LINKED_TYPES = {"EXECUTABLE", "SHARED_LIBRARY", "MODULE_LIBRARY"}
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY"}

# What a file outside the source and build folders belongs to.
SYSTEM = "system"


class Unreadable(Exception):
    """The build folder cannot say what the build used."""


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


class Place(NamedTuple):
    """Where code stands: a folder of the table, and whether among its tests."""
    folder: str
    test: bool

    def uses(self, levels, used):
        return used is not None and may_use(levels, self.folder, self.test, used)

    def used_as(self):
        return "tests" if self.test else self.folder

    def who(self, name):
        if name == self.folder and not self.test:
            return f"library {name}"
        return f"{name} of {'tests/' if self.test else ''}{self.folder}/"


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


@functools.lru_cache(maxsize=None)
def resolve(path, cwd):
    return os.path.realpath(os.path.join(cwd, path))


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


def read_json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError) as error:
        raise Unreadable(f"cannot read {path}: {error}")


# ---- the build's facts: CMake's code model

class Target:
    """A target of the code model, its paths absolute and real."""

    def __init__(self, data, model):
        self.name, self.type = data["name"], data["type"]
        self.folder = model.source_path(data["paths"]["source"])
        self.build = model.build_path(data["paths"]["build"])
        sources = data.get("sources", [])
        self.sources = [model.source_path(s["path"]) for s in sources]
        self.compiled = [model.source_path(s["path"]) for s in sources if "compileGroupIndex" in s]
        self.generated = [model.source_path(s["path"]) for s in sources if s.get("isGenerated")]
        self.artifacts = [model.build_path(a["path"]) for a in data.get("artifacts", [])]
        graph = data.get("backtraceGraph", {})
        self.dependencies = [(d["id"], command_of(graph, d.get("backtrace"))) for d in data.get("dependencies", [])]
        self.link = [f["fragment"] for f in data.get("link", {}).get("commandFragments", [])]
        self.objects = os.path.join(self.build, "CMakeFiles", self.name + ".dir")


def command_of(graph, backtrace):
    """The name of the CMake command that made a dependency, None if unknown."""
    if backtrace is None:
        return None
    node = graph["nodes"][backtrace]
    return graph["commands"][node["command"]] if "command" in node else None


def answers_folder(build):
    return os.path.join(build, ".cmake", "api", "v1", "reply")


class CodeModel:
    """CMake's answer in the build folder: the generator, the folders CMake read
    with their build folders (the top folder's in the order it added them), the
    targets, and the probe of each library."""

    def __init__(self, root, build):
        self.root, self.build = root, build
        self.answers = answers_folder(build)
        index = self.newest_index()
        try:
            self.read(index)
        except (KeyError, IndexError, TypeError) as error:
            raise Unreadable(f"CMake's answer in {self.answers} is malformed ({error!r}): configure the build folder "
                             f"again")

    def newest_index(self):
        try:
            names = sorted(name for name in os.listdir(self.answers) if name.startswith("index-"))
        except OSError:
            names = []
        if not names:
            raise Unreadable(f"{self.build} holds no answer of CMake's file API: configure it again (CMake answers "
                             f"the question cmake/KxLayout.cmake writes when it configures a folder where it stands)")
        path = os.path.join(self.answers, names[-1])
        if (mtime(path) or 0) < mtime(os.path.join(self.build, "CMakeCache.txt")):
            raise Unreadable(f"CMake's answer {path} is older than the last configure: configure the build folder "
                             f"again")
        return read_json(path)

    def read(self, index):
        answers = index["reply"]
        if "codemodel-v2" not in answers:
            raise Unreadable("CMake's answer holds no code model: configure the build folder again")
        self.generator = index["cmake"]["generator"]["name"]
        cache = self.answer(answers["cache-v2"])["entries"] if "cache-v2" in answers else []
        self.make_program = next((e["value"] for e in cache if e["name"] == "CMAKE_MAKE_PROGRAM"), None)
        configuration = self.answer(answers["codemodel-v2"])["configurations"][0]
        folders = configuration["directories"]
        self.directories = [(self.source_path(d["source"]), self.build_path(d["build"])) for d in folders]
        self.added = [self.directories[n][0] for n in folders[0].get("childIndexes", [])]
        ids = {entry["id"]: Target(self.answer(entry), self) for entry in configuration["targets"]}
        for target in ids.values():
            target.dependencies = [(ids[id], command) for id, command in target.dependencies if id in ids]
        self.targets = [t for t in ids.values() if not t.name.startswith(PROBE)]
        self.probes = {t.name[len(PROBE):]: t for t in ids.values() if t.name.startswith(PROBE)}

    def answer(self, entry):
        return read_json(os.path.join(self.answers, entry["jsonFile"]))

    def source_path(self, path):
        return resolve(path, self.root)

    def build_path(self, path):
        return resolve(path, self.build)


@contextlib.contextmanager
def turn(build, configures):
    """The build folder's lock, held alone by a check that configures the
    folder, shared by checks that only read it."""
    if not is_build_tree(build):
        raise Unreadable(f"{build} is no build folder (it holds no CMakeCache.txt)")
    path = os.path.join(build, "CMakeFiles", "layout-check.lock")
    try:
        lock = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    except OSError as error:
        raise Unreadable(f"cannot open the check's lock {path}: {error}")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX if configures else fcntl.LOCK_SH)
        yield
    finally:
        os.close(lock)


def configure(cmake, root, build):
    try:
        run = subprocess.run([cmake, "-S", root, "-B", build], capture_output=True, text=True, errors="replace")
    except OSError as error:
        raise Unreadable(f"cannot run {cmake}: {error}")
    if run.returncode:
        raise Unreadable(f"configuring {build} failed:\n{run.stdout}{run.stderr}")


def answered_model(cmake, root, build):
    """CMake's code model, asked for by configuring the folder again. An answer
    that cannot be read (cut short or mixed by configures at once without the
    lock, a file removed) is thrown away and asked for once more."""
    configure(cmake, root, build)
    try:
        return CodeModel(root, build)
    except Unreadable as error:
        print(f"asking CMake again: {error}", file=sys.stderr)
    shutil.rmtree(answers_folder(build), ignore_errors=True)
    configure(cmake, root, build)
    return CodeModel(root, build)


# ---- the build's facts: the compiler's dependency files

# A word of a dependency file: a space, hash or backslash escaped by a
# backslash, a dollar doubled.
DEPFILE_WORD = re.compile(r"(?:\\[ #\\]|\$\$|[^\s])+")
DEPFILE_ESCAPE = re.compile(r"\\([ #\\])|\$(\$)")


def depfile_prerequisites(text):
    """The prerequisites of the first rule of a dependency file in Make's
    syntax, as the compiler writes it: the source first, then every file it
    used."""
    rule = text.replace("\\\r\n", " ").replace("\\\n", " ").split("\n", 1)[0]
    colon = re.search(r":(?:\s|$)", rule)
    if not colon:
        return []
    words = DEPFILE_WORD.findall(rule, colon.end())
    return [DEPFILE_ESCAPE.sub(lambda m: m.group(1) or m.group(2), word) for word in words]


class Record(NamedTuple):
    """What the build keeps of one object: where, the files it lists (its
    source first), and what it is older than (None when it is up to date)."""
    name: str
    listed: list
    older_than: Optional[str]


class Records:
    """The dependency records of the build's objects, by target and source, as
    the generator in use keeps them."""

    def __init__(self, model):
        self.model = model
        self.mtimes = {}
        if model.generator == "Ninja":
            self.found = self.from_ninja_log()
        elif model.generator.endswith("Makefiles"):
            self.found = self.from_depfiles()
        else:
            raise Unreadable(f"the check reads what the Make and Ninja generators keep of the compiler's dependency "
                             f"files, and this build uses {model.generator}")

    def modified(self, path):
        if path not in self.mtimes:
            self.mtimes[path] = mtime(path)
        return self.mtimes[path]

    def from_depfiles(self):
        """Make's: the dependency files beside the objects, whose paths are
        relative to the target's build folder, where Make compiles."""
        found = {}
        for target in self.model.targets:
            flags = self.modified(os.path.join(target.objects, "flags.make")) or 0
            for folder, _, names in os.walk(target.objects):
                for path in (os.path.join(folder, name) for name in names if name.endswith(".d")):
                    try:
                        with open(path, encoding="utf-8", errors="surrogateescape") as file:
                            listed = [resolve(p, target.build) for p in depfile_prerequisites(file.read())]
                    except OSError as error:
                        raise Unreadable(f"cannot read {path}: {error}")
                    if listed:
                        older = self.older_than(path, listed, flags)
                        found[(target.name, listed[0])] = Record(path, listed, older)
        return found

    def older_than(self, path, listed, flags):
        """What Make's dependency file is older than: a file listed, its
        target's flags, None when nothing."""
        return self.changed_since(path, listed) or ("its flags" if flags > self.modified(path) else None)

    def changed_since(self, path, listed):
        """The first file listed that changed, or went, after the path was
        written; None when none did."""
        written = self.modified(path)
        for used in listed:
            stamp = self.modified(used)
            if stamp is None or stamp > written:
                return used
        return None

    def from_ninja_log(self):
        """Ninja's: its log, which it reads the dependency files into and
        deletes them; paths are relative to the build folder, where Ninja
        compiles. Ninja calls a record valid while the object is the one it
        recorded, whatever changed since: the times and the command decide, as
        they decide whether Ninja builds the object again."""
        built = self.ninja_built_commands()
        wanted = self.ninja_commands()
        targets = {os.path.join(t.objects, ""): t for t in self.model.targets}
        found = {}
        for output, valid, listed in ninja_records(self.ninja("deps")):
            output, listed = self.build_path(output), [self.build_path(p) for p in listed]
            target = next((t for folder, t in targets.items() if output.startswith(folder)), None)
            if target and listed:
                if not valid:
                    older = "a file it used"
                elif built.get(output) != wanted.get(output):
                    older = "its command"
                else:
                    older = self.changed_since(output, listed)
                found[(target.name, listed[0])] = Record(output, listed, older)
        return found

    def build_path(self, path):
        return resolve(path, self.model.build)

    def ninja(self, tool):
        """What one of Ninja's tools prints of the build folder."""
        program = self.model.make_program or "ninja"
        try:
            run = subprocess.run([program, "-C", self.model.build, "-t", tool], capture_output=True, text=True,
                                 errors="surrogateescape")
        except OSError as error:
            raise Unreadable(f"cannot run {program}: {error}")
        if run.returncode:
            raise Unreadable(f"{program} -t {tool} failed: {run.stderr.strip()}")
        return run.stdout

    def ninja_commands(self):
        """The hash of the command each output is built with now."""
        try:
            return {self.build_path(entry["output"]): format(ninja_hash(entry["command"]), "x")
                    for entry in json.loads(self.ninja("compdb"))}
        except (ValueError, KeyError, TypeError) as error:
            raise Unreadable(f"cannot read the commands ninja -t compdb prints: {error!r}")

    def ninja_built_commands(self):
        """The hash of the command that last built each output, from Ninja's
        build log, the last line of an output counting."""
        path = os.path.join(self.model.build, ".ninja_log")
        try:
            with open(path, encoding="utf-8", errors="surrogateescape") as file:
                lines = file.read().splitlines()
        except OSError as error:
            raise Unreadable(f"cannot read {path}: {error}: build the project first")
        if lines[:1] != [NINJA_LOG_VERSION]:
            raise Unreadable(f"{path} is not a log the check reads (it reads \"{NINJA_LOG_VERSION}\")")
        built = {}
        for line in lines[1:]:
            fields = line.split("\t")
            if len(fields) == 5:
                built[self.build_path(fields[3])] = fields[4]
        return built

    def objects(self, target):
        """(source, files it used) of each object of the target; Unreadable
        when one is not built or is older than what it used."""
        objects = []
        for source in target.compiled:
            record = self.found.get((target.name, source))
            if record is None:
                raise Unreadable(f"{target.name} is not built (no dependency record of {source}): build the project "
                                 f"first")
            if record.older_than:
                raise Unreadable(f"{target.name} is older than what it used ({record.name} is older than "
                                 f"{record.older_than}): build the project again")
            objects.append((source, record.listed))
        return objects


# The build log whose hashes ninja_hash computes.
NINJA_LOG_VERSION = "# ninja log v5"


def ninja_hash(command):
    """The hash Ninja's log keeps of a command (MurmurHash64A, Ninja's seed), of
    the command as ninja -t compdb prints it: the whole command of a rule that
    takes no response file."""
    mask, multiplier, shift = (1 << 64) - 1, 0xC6A4A7935BD1E995, 47
    data = command.encode("utf-8", "surrogateescape")
    value = 0xDECAFBADDECAFBAD ^ (len(data) * multiplier) & mask
    whole = len(data) - len(data) % 8
    for start in range(0, whole, 8):
        word = int.from_bytes(data[start:start + 8], "little") * multiplier & mask
        word = (word ^ word >> shift) * multiplier & mask
        value = (value ^ word) * multiplier & mask
    if whole < len(data):
        value = (value ^ int.from_bytes(data[whole:], "little")) * multiplier & mask
    value = (value ^ value >> shift) * multiplier & mask
    return value ^ value >> shift


def ninja_records(text):
    """(output, whether valid, [files listed]) of each record ninja -t deps
    prints: a line "OUTPUT: #deps N, deps mtime M (VALID)", then one indented
    line a file."""
    records = []
    for line in text.splitlines():
        if line and not line[0].isspace():
            output, _, state = line.partition(": #deps")
            records.append((output, state.endswith("(VALID)"), []))
        elif line.strip() and records:
            records[-1][2].append(line.strip())
    return records


# ---- the table against the facts

class Layout:
    """The build's facts against the table of levels."""

    def __init__(self, root, model):
        self.root, self.build, self.model = root, model.build, model
        self.levels = level_of()
        self.places = {target: self.place(target) for target in model.targets}
        self.owners = {artifact: target for target in model.targets for artifact in target.artifacts}
        for target in sorted(model.targets, key=self.height):
            self.owners.update({path: target for path in target.generated})
        # The deepest build folder first.
        self.build_folders = sorted(model.directories, key=lambda d: len(d[1]), reverse=True)
        self.folders = {}
        extras = [self.model.probes.get(t.name) for t, p in self.judged() if p.folder in TEST_EXTRAS and not p.test]
        self.brought = {self.used_folder(path) for probe in extras if probe for path in self.linked_paths(probe)}

    def place(self, target):
        """The target's place: its folder of the table; a test program that the
        tests' own CMakeLists.txt makes belongs to the highest folder its sources
        test. None outside the table, False for a target of the tests' helpers
        alone."""
        parts = os.path.relpath(target.folder, self.root).split(os.sep) if inside(target.folder, self.root) else []
        if parts and parts[0] in self.levels:
            return Place(parts[0], False)
        if parts[:1] == ["tests"] and len(parts) > 1 and parts[1] in self.levels:
            return Place(parts[1], True)
        if parts[:1] == ["tests"]:
            tests = os.path.join(self.root, "tests")
            tested = [os.path.relpath(s, tests).split(os.sep)[0] for s in target.sources if inside(s, tests)]
            tested = [folder for folder in tested if folder in self.levels]
            return Place(max(tested, key=self.levels.get), True) if tested else False
        return None

    def height(self, target):
        place = self.places[target]
        return self.levels[place.folder] if place else -1

    def target_folder(self, target):
        """What code of the target counts as: its folder, "tests", or None."""
        place = self.places[target]
        return place.used_as() if place else ("tests" if place is False else None)

    def folder_of_source(self, path):
        """The folder of the table (or "tests") a path of the source tree lies
        in, None when it lies in none."""
        if not inside(path, self.root):
            return None
        parts = os.path.relpath(path, self.root).split(os.sep)
        return parts[0] if parts[0] in self.levels or parts[0] == "tests" else None

    def used_folder(self, path):
        """What a file belongs to: a folder of the table, "tests", None when it
        lies in the source or build folder but in no folder of the table, SYSTEM
        outside both. A file of the build folder belongs to the target whose
        artifact or generated source it is (to the highest of those that list
        it), else to the folder whose build folder holds it."""
        if path not in self.folders:
            if path in self.owners:
                self.folders[path] = self.target_folder(self.owners[path])
            elif inside(path, self.build):
                source = next(source for source, build in self.build_folders if inside(path, build))
                self.folders[path] = self.folder_of_source(source)
            elif inside(path, self.root):
                self.folders[path] = self.folder_of_source(path)
            else:
                self.folders[path] = SYSTEM
        return self.folders[path]

    def shown(self, path):
        if inside(path, self.build):
            return "<build>/" + os.path.relpath(path, self.build)
        return os.path.relpath(path, self.root) if inside(path, self.root) else path

    def judged(self):
        """(target, its place) of every target with a place in the table."""
        for target in sorted(self.model.targets, key=lambda t: t.name):
            if self.places[target]:
                yield target, self.places[target]

    def problems(self, records):
        return (self.place_problems() + self.order_problems() + self.source_problems() +
                self.object_problems(records) + self.link_problems() + self.dependency_problems() +
                self.unlinked_problems(records))

    def place_problems(self):
        return [f"target {t.name} of {self.shown(t.folder)}/ is in no folder of the table"
                for t in self.model.targets if self.places[t] is None]

    def order_problems(self):
        problems = []
        order = [self.folder_of_source(folder) for folder in self.model.added]
        order = [folder for folder in order if folder in self.levels]
        for n, earlier in enumerate(order):
            for later in order[n + 1:]:
                if self.levels[earlier] > self.levels[later]:
                    problems.append(f"CMakeLists.txt adds {earlier}/ before {later}/, which it builds on")
        return problems

    def source_problems(self):
        problems = []
        for target, place in self.judged():
            for source in target.sources:
                used = self.used_folder(source)
                if used != SYSTEM and not place.uses(self.levels, used):
                    problems.append(f"{place.who(target.name)} builds {self.shown(source)}, {self.why(used)}")
        return problems

    def object_problems(self, records):
        """Each object that used files of a folder its target may not use, once
        a folder."""
        problems = []
        for target, place in self.judged():
            for source, used in records.objects(target):
                wrong = {}
                for path in used:
                    folder = self.used_folder(path)
                    if folder != SYSTEM and not place.uses(self.levels, folder):
                        wrong.setdefault(folder, []).append(path)
                for folder, paths in wrong.items():
                    more = f" (and {len(paths) - 1} more of {folder}/)" if len(paths) > 1 and folder else ""
                    problems.append(f"{place.who(target.name)}: {self.shown(source)} uses {self.shown(paths[0])}, "
                                    f"{self.why(folder)}{more}")
        return problems

    def may_link(self, place, used):
        """Whether code of the place may link (or depend on) the folder used: a
        test program may link what the test host and the tests' helpers bring
        with them too."""
        return place.uses(self.levels, used) or (place.test and used in self.brought)

    def link_problems(self):
        """The link lines of programs, modules and shared libraries, and each
        library's link interface, the link line of its probe."""
        problems = []
        for target, place in self.judged():
            lines = [(f"{place.who(target.name)} links", target)] if target.type in LINKED_TYPES else []
            if target.name in self.model.probes:
                lines.append((f"{place.who(target.name)}'s link interface names", self.model.probes[target.name]))
            for who, line in lines:
                for path in dict.fromkeys(self.linked_paths(line)):
                    used = self.used_folder(path)
                    if used not in (SYSTEM, None) and not self.may_link(place, used):
                        problems.append(f"{who} {self.shown(path)}, which is not below it")
        return problems

    def linked_paths(self, target):
        """Every file or folder the target's link line names: its objects and
        libraries, and the paths inside its options (search folders, linker
        scripts, files handed to the linker). Make links in the target's build
        folder, Ninja in the top one."""
        cwd = self.build if self.model.generator == "Ninja" else target.build
        for fragment in target.link:
            try:
                words = shlex.split(fragment)
            except ValueError:
                words = fragment.split()
            for word in words:
                if word.startswith("-"):
                    pieces = (re.search(r"\.{0,2}/.*", piece) for piece in re.split(r"[,=:]", word))
                    paths = [piece.group() for piece in pieces if piece]
                else:
                    paths = [word]
                for path in paths:
                    yield resolve(path, cwd)

    def dependency_problems(self):
        problems = []
        for target, place in self.judged():
            for dependency, command in target.dependencies:
                used = self.target_folder(dependency)
                if command not in CUSTOM_COMMANDS and not self.may_link(place, used):
                    name = dependency.name
                    who = self.places[dependency].who(name) if self.places[dependency] else name
                    problems.append(f"{place.who(target.name)} depends on {who}, {self.why(used)}")
        return problems

    def unlinked_problems(self, records):
        """Libraries that use headers of a folder that builds a library, and
        whose link interface names none of that folder."""
        building = {p.folder for t, p in self.judged() if t.type in LIBRARY_TYPES and not p.test}
        problems = []
        for target, place in self.judged():
            probe = self.model.probes.get(target.name)
            if target.type not in LIBRARY_TYPES or place.test or probe is None:
                continue
            linked = {self.used_folder(path) for path in self.linked_paths(probe)}
            used = {self.used_folder(path) for _, paths in records.objects(target) for path in paths}
            for folder in sorted(used & building - linked - {place.folder}):
                problems.append(f"{place.who(target.name)} uses {folder}/ without linking a library of it")
        return problems

    @staticmethod
    def why(folder):
        return "which is not below it" if folder else "which is in no folder of the table"


# ---- what no build shows

def is_build_tree(folder):
    return os.path.isfile(os.path.join(folder, "CMakeCache.txt"))


def is_code(name):
    return name == "CMakeLists.txt" or os.path.splitext(name)[1].lower() in CODE_SUFFIXES | {".cmake"}


def missing_folders(root, levels):
    """Top folders that hold code and have no place in the table."""
    problems = []
    for name in sorted(os.listdir(root)):
        folder = os.path.join(root, name)
        if not os.path.isdir(folder) or name == ".git" or name in NOT_CODE or name in levels:
            continue
        if is_build_tree(folder):
            continue
        if any(is_code(file) for _, _, files in os.walk(folder) for file in files):
            problems.append(f"{name}/ holds sources but has no place in the table of levels "
                            f"(tests/layout/checklayout.py)")
    return problems


def main():
    arguments = sys.argv[1:]
    cmake = arguments[1] if arguments[:1] == ["--cmake"] and len(arguments) == 4 else None
    if len(arguments) != (4 if cmake else 2):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root, build = (os.path.realpath(argument) for argument in arguments[-2:])
    try:
        with turn(build, cmake is not None):
            model = answered_model(cmake, root, build) if cmake else CodeModel(root, build)
            problems = Layout(root, model).problems(Records(model))
    except Unreadable as error:
        print(f"the layout check cannot read what the build used: {error}", file=sys.stderr)
        return 2
    problems += missing_folders(root, level_of())
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every folder builds only on the folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
