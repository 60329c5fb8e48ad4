#!/usr/bin/env python3
"""Holds the order of the folders: each one builds only on the folders below it.

Reads every #include "folder/..." line and every library's declared
dependencies (kx_add_subsystem DEPS, target_link_libraries) and fails, naming
the file and line, when
  - a folder includes a header of a folder at its own level or above it,
  - a library declares a dependency on a library at its level or above it
    (which is also what would make two libraries depend on each other),
  - a library includes a header of a folder it does not declare it uses,
  - a folder with sources is missing from the table below.

Usage: checklayout.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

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
NOT_CODE = {"build", "cmake", "docs", "examples", "scripts", "tests"}

# The tests of a folder drive it through the test host and share the tests'
# helpers: besides what their folder may include, they may include these.
TEST_EXTRAS = {"host", "tests"}

SOURCE_SUFFIXES = {".h", ".cpp", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')


def level_of():
    return {folder: n for n, line in enumerate(LEVELS) for folder in line}


def source_files(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def include_problems(root, levels):
    problems = []
    for folder, level in levels.items():
        # The benchmarks take their fixtures from the tests' helpers.
        allowed = lambda target, level=level, folder=folder: (
            levels[target] < level if target in levels else folder == "benchmarks")
        for path in source_files(root / folder):
            problems += file_problems(root, path, folder, allowed, levels)
        tests = root / "tests" / folder
        if tests.is_dir():
            allowed = lambda target, level=level: target in TEST_EXTRAS or levels[target] <= level
            for path in source_files(tests):
                problems += file_problems(root, path, folder, allowed, levels)
    return problems


def file_problems(root, path, folder, allowed, levels):
    problems = []
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        if target == folder or (target not in levels and target != "tests"):
            continue
        if not allowed(target):
            problems.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {target}/, "
                            f"which is not below it")
    return problems


DEPENDENCY_LISTS = [
    re.compile(r"kx_add_subsystem\(\s*(\w+)\s+DEPS([^)]*)\)", re.S),
    re.compile(r"target_link_libraries\(\s*(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)([^)]*)\)", re.S),
]


def declared_dependencies(root, levels):
    """{library: (CMakeLists path, [dependencies])} of the folders' libraries."""
    declared = {}
    for folder in levels:
        listfile = root / folder / "CMakeLists.txt"
        if not listfile.is_file():
            continue
        text = listfile.read_text(encoding="utf-8")
        for pattern in DEPENDENCY_LISTS:
            for match in pattern.finditer(text):
                library = match.group(1)
                if library in levels:
                    declared.setdefault(library, (listfile, []))[1].extend(match.group(2).split())
    return declared


def library_problems(root, levels):
    problems = []
    for library, (listfile, dependencies) in declared_dependencies(root, levels).items():
        for dependency in dependencies:
            if dependency in levels and levels[dependency] >= levels[library]:
                problems.append(f"{listfile.relative_to(root)}: library {library} depends on "
                                f"{dependency}, which is not below it")
    return problems


def undeclared_uses(root, levels):
    problems = []
    for library, (listfile, dependencies) in declared_dependencies(root, levels).items():
        used = set()
        for path in source_files(root / library):
            for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
                match = INCLUDE.match(line)
                if match and match.group(1) in levels and match.group(1) != library:
                    used.add(match.group(1))
        for folder in sorted(used - set(dependencies)):
            problems.append(f"{listfile.relative_to(root)}: library {library} includes {folder}/ "
                            f"without declaring it")
    return problems


def missing_folders(root, levels):
    problems = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        name = folder.name
        if name.startswith(".") or name.startswith("build") or name in NOT_CODE or name in levels:
            continue
        if source_files(folder):
            problems.append(f"{name}/ holds sources but has no place in the table of levels "
                            f"(tests/layout/checklayout.py)")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = Path(sys.argv[1]).resolve()
    levels = level_of()
    problems = (include_problems(root, levels) + library_problems(root, levels) + undeclared_uses(root, levels) +
                missing_folders(root, levels))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every folder builds only on the folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
