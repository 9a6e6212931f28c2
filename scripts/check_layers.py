#!/usr/bin/env python3
"""check_layers.py [TOP]: fails when code crosses a layer the wrong way.

Reads the sources and CMake files (no build needed) and names every fault:
- an include of another library's header that the including folder may not use, or one that
  reaches another folder through "..";
- a library linked by a folder that may not use it;
- a Qt header included, or Qt linked, outside the window system (tests excepted);
- a library's private header (in its detail/ folder) included outside that library's folder
  (tests excepted);
- a folder of src/ or tools/ without an entry in the table below;
- the README's Layout table saying other than the table below.
"""

import pathlib
import re
import sys

# What each folder's code may include and link besides its own headers: the one statement of
# the layers. The README's Layout section shows the same graph (checked below).
ALLOWED = {
    "src/base": [],
    "src/os": ["base"],
    "src/xml": ["base"],
    "src/crypto": ["base", "os", "xml"],
    "src/wordlist": [],
    "src/document_core": ["base", "os", "xml", "crypto"],
    "src/exchange": ["base", "os", "xml", "crypto", "document_core"],
    "src/pm": ["base", "os"],
    "src/resources": ["base", "os", "pm"],
    "src/controls": ["base", "os", "pm"],
    "src/layout": ["base", "os", "pm"],
    "src/toolbarlayout": ["base", "os", "pm", "resources", "layout"],
    "src/document": ["base", "os", "xml", "crypto", "document_core", "pm", "resources",
                     "controls", "layout"],
    "src/dialogs": ["base", "os", "xml", "crypto", "wordlist", "document_core", "pm",
                    "resources", "controls", "layout", "document"],
    "src/shell": ["base", "os", "xml", "crypto", "wordlist", "document_core", "exchange", "pm",
                  "resources", "controls", "layout", "toolbarlayout", "document", "dialogs"],
    "tools/cli": ["base", "os", "xml", "crypto", "wordlist", "document_core", "exchange"],
}

# Only the window system includes and links Qt. Tests may (they look at what Qt shows), and so
# may the benchmark floor that is a bare Qt program.
QT_FOLDER = "src/pm"
QT_EXCEPTIONS = ["tests/", "bench/startup/minimal_qt.cpp", "bench/startup/CMakeLists.txt"]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}
SCANNED = ["src", "tools", "tests", "bench", "examples", "fuzz"]
SKIPPED_DIRS = {"build", ".git"}
NOT_LIBRARIES = {"tools/unicode"}  # a Python generator of a table in src/base

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt\w*(/|$)|Q[A-Z]\w*$)")
QT_LOWER_HEADER = re.compile(r"^q\w+\.h$")  # qglobal.h and the like, in angle brackets
LINK_CALL = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.S)
LIBRARY_CALL = re.compile(r"corvane_library\s*\(\s*([A-Za-z0-9_]+)")


def folder_of(rel):
    """The table's folder a file belongs to ("src/pm"), or None outside src/ and tools/."""
    parts = rel.split("/")
    if parts[0] in ("src", "tools") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return None


def source_files(top):
    for area in SCANNED:
        base = top / area
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if any(part in SKIPPED_DIRS for part in path.relative_to(top).parts):
                continue
            if path.is_file() and (path.suffix in SOURCE_SUFFIXES or path.name == "CMakeLists.txt"):
                yield path


def qt_excepted(rel):
    return rel.startswith(QT_FOLDER + "/") or any(
        rel == e or (e.endswith("/") and rel.startswith(e)) for e in QT_EXCEPTIONS)


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def check_includes(rel, text, folders, faults):
    own = folder_of(rel)
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        name = m.group(2)
        where = f"{rel}:{number}"
        qt = QT_HEADER.match(name) or (m.group(1) == "<" and QT_LOWER_HEADER.match(name))
        if qt and not qt_excepted(rel):
            faults.append(f"{where}: includes Qt ({name}) outside {QT_FOLDER}")
        parts = name.split("/")
        if (len(parts) > 2 and parts[1] == "detail" and parts[0] in folders
                and not rel.startswith(f"src/{parts[0]}/") and not rel.startswith("tests/")):
            faults.append(f"{where}: includes {name}, private to src/{parts[0]}")
        if own is None:
            continue
        if ".." in name.split("/") or name.startswith("/"):
            faults.append(f"{where}: includes {name} around the include roots")
            continue
        first = name.split("/", 1)[0]
        if "/" in name and first in folders and first != own.split("/")[1]:
            if first not in ALLOWED.get(own, []):
                faults.append(f"{where}: {own} may not use {first} ({name})")


def check_links(rel, text, libraries, faults):
    own = folder_of(rel)
    for call in LINK_CALL.finditer(strip_cmake_comments(text)):
        words = call.group(1).split()
        for word in words[1:]:
            if word.startswith("Qt6::") and not qt_excepted(rel):
                faults.append(f"{rel}: {words[0]} links Qt ({word}) outside {QT_FOLDER}")
            if own is None or not word.startswith("corvane_"):
                continue
            folder = libraries.get(word[len("corvane_"):])
            if folder and folder != own and folder.split("/")[1] not in ALLOWED.get(own, []):
                faults.append(f"{rel}: {words[0]} links {word}, which {own} may not use")


def readme_table(top):
    """The README's Layout table as {folder: [names]}, from rows "| `src/x` | ... | a, b |"."""
    text = (top / "README.md").read_text(encoding="utf-8")
    section = text.split("\n## Layout", 1)[1].split("\n## ", 1)[0] if "\n## Layout" in text else ""
    table = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        m = re.fullmatch(r"`((?:src|tools)/[A-Za-z0-9_-]+)`", cells[0]) if cells else None
        if m and len(cells) >= 2:
            names = re.findall(r"[A-Za-z0-9_]+", cells[-1].replace("nothing", ""))
            table[m.group(1)] = names
    return table


def describe(names):
    if names is None:
        return "(no row)"
    return ", ".join(names) if names else "nothing"


def check(top):
    faults = []
    folders = sorted(p.name for p in (top / "src").iterdir() if p.is_dir())
    present = [f"src/{f}" for f in folders] + sorted(
        f"tools/{p.name}" for p in (top / "tools").iterdir()
        if p.is_dir() and f"tools/{p.name}" not in NOT_LIBRARIES)
    for folder in present:
        if folder not in ALLOWED:
            faults.append(f"{folder}: not in the table of layers (scripts/check_layers.py)")
    for folder in ALLOWED:
        if folder not in present:
            faults.append(f"{folder}: in the table of layers but not in the tree")

    libraries = {}  # corvane_<name> -> folder
    for folder in present:
        cmake = top / folder / "CMakeLists.txt"
        if cmake.is_file():
            for name in LIBRARY_CALL.findall(cmake.read_text(encoding="utf-8")):
                libraries[name] = folder

    for path in source_files(top):
        rel = path.relative_to(top).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        if path.name == "CMakeLists.txt":
            check_links(rel, text, libraries, faults)
        else:
            check_includes(rel, text, folders, faults)

    written = readme_table(top)
    for folder in sorted(set(ALLOWED) | set(written)):
        said, meant = written.get(folder), ALLOWED.get(folder)
        if said is None or meant is None or sorted(said) != sorted(meant):
            faults.append(f"README.md: the Layout table says {folder} may use {describe(said)}; "
                          f"the table of layers says {describe(meant)}")
    return faults


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = check(top.resolve())
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} layer fault(s)", file=sys.stderr)
        return 1
    print("layers: every include and link goes the way the layers allow")
    return 0


if __name__ == "__main__":
    sys.exit(main())
