#!/usr/bin/env python3
"""check_style.py [--format] [--tidy BUILD...] [--all]: checks the changed sources.

The changed sources are the C++ files (.cpp, .h) of src, tools, tests, bench, fuzz and examples
that differ from the commit named in scripts/style-base, in the commits since it or in the
working tree (new files included). When that commit is not in the clone (a shallow one, or no
git at all), and with --all, every source counts as changed.

--format  each changed file must be as clang-format (.clang-format) writes it;
--tidy    clang-tidy (.clang-tidy) must find nothing in a changed .cpp, nor in a changed header
          through one .cpp that includes it; BUILD is a build tree with compile_commands.json
          (several may be given: a file is checked with the first that compiles it). A changed
          file that no build compiles gets the format check only.
Exits non-zero and names every fault.
"""

import argparse
import concurrent.futures
import functools
import json
import os
import pathlib
import re
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ("src", "tools", "tests", "bench", "fuzz", "examples")
SUFFIXES = (".cpp", ".h")


def git(*args):
    return subprocess.run(["git", "-C", str(TOP), *args], capture_output=True, text=True)


def is_source(name):
    return name.endswith(SUFFIXES) and name.split("/", 1)[0] in FOLDERS


def all_sources():
    found = []
    for folder in FOLDERS:
        for path in sorted((TOP / folder).rglob("*")):
            rel = path.relative_to(TOP).as_posix()
            if path.is_file() and is_source(rel):
                found.append(rel)
    return found


def base_commit():
    for line in (TOP / "scripts" / "style-base").read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            return line
    return ""


def changed_sources(everything):
    base = base_commit()
    if everything:
        return all_sources(), "every source"
    if not base or git("cat-file", "-e", base + "^{commit}").returncode != 0:
        return all_sources(), "every source (the base commit %s is not in this clone)" % base
    names = set(git("diff", "--name-only", "--diff-filter=d", base).stdout.split())
    names |= set(git("ls-files", "--others", "--exclude-standard").stdout.split())
    return sorted(n for n in names if is_source(n) and (TOP / n).is_file()), \
        "the sources changed since %s" % base[:12]


def check_format(files):
    faults = []
    for name in files:
        run = subprocess.run(["clang-format", "--dry-run", "--Werror", str(TOP / name)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            faults.append(name)
    for name in faults:
        print("format: %s is not as clang-format writes it (clang-format -i %s)" % (name, name))
    return not faults


def compiled_files(builds):
    """Each compiled source (relative to TOP) with the build tree that compiles it first."""
    owner = {}
    for build in builds:
        database = pathlib.Path(build) / "compile_commands.json"
        if not database.is_file():
            continue
        for entry in json.loads(database.read_text()):
            path = pathlib.Path(entry["directory"], entry["file"]).resolve()
            try:
                rel = path.relative_to(TOP).as_posix()
            except ValueError:
                continue
            owner.setdefault(rel, build)
    return owner


def includes(source):
    """The files of this tree that `source` includes."""
    found = []
    folder = pathlib.PurePosixPath(source).parent
    text = (TOP / source).read_text(errors="replace")
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.MULTILINE):
        # By its path from the including file's folder, or as a library's header is named from
        # anywhere ("xml/detail/access.h" for src/xml/detail/access.h).
        near = os.path.normpath((folder / name).as_posix())
        if (TOP / near).is_file():
            found.append(near)
        for top in FOLDERS:
            if (TOP / top / name).is_file():
                found.append("%s/%s" % (top, name))
    return found


@functools.lru_cache(maxsize=None)
def including_files():
    """For each file of this tree, the files that include it."""
    included_by = {}
    for source in all_sources():
        for name in includes(source):
            included_by.setdefault(name, []).append(source)
    return included_by


def includer(header, compiled):
    """One compiled source that includes `header`, itself or through other headers; its
    sibling .cpp first."""
    sibling = header[:-2] + ".cpp"
    if sibling in compiled:
        return sibling
    included_by = including_files()
    seen = {header}
    level = [header]
    while level:
        following = []
        for name in level:
            for source in sorted(included_by.get(name, [])):
                if source in compiled:
                    return source
                if source not in seen:
                    seen.add(source)
                    following.append(source)
        level = following
    return None


def posix_escape(text):
    """`text` as a POSIX extended regular expression (clang-tidy's) that matches only it."""
    return "".join("\\" + c if c in ".[]{}()*+?|^$\\" else c for c in text)


def check_tidy(files, builds):
    compiled = compiled_files(builds)
    if not compiled:
        print("tidy: no compile_commands.json in %s" % ", ".join(builds))
        return False
    units = set()
    for name in files:
        if name.endswith(".cpp"):
            if name in compiled:
                units.add(name)
        else:
            source = includer(name, compiled)
            if source is not None:
                units.add(source)
    # This tree's own headers, also where a build's include roots lead to them; not what a build
    # generates (Qt's moc output).
    roots = ["%s/%s/" % (TOP, folder) for folder in FOLDERS]
    roots += ["%s/include/" % build for build in builds]
    header_filter = "^(%s)" % "|".join(posix_escape(root) for root in roots)

    def run(source):
        return source, subprocess.run(
            ["clang-tidy", "--quiet", "-p", str(compiled[source]),
             "--header-filter=" + header_filter, str(TOP / source)],
            capture_output=True, text=True)

    faults = 0
    jobs = os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, result in pool.map(run, sorted(units)):
            if result.returncode != 0:
                faults += 1
                print("tidy: %s" % source)
                print(result.stdout.strip())
    print("tidy: %d translation units, %d with findings" % (len(units), faults))
    return faults == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", action="store_true")
    parser.add_argument("--tidy", nargs="+", metavar="BUILD", default=[])
    parser.add_argument("--all", action="store_true")
    args = parser.parse_args()
    files, what = changed_sources(args.all)
    print("style: %d files, %s" % (len(files), what))
    ok = True
    if args.format:
        ok = check_format(files) and ok
    if args.tidy:
        ok = check_tidy(files, [str(pathlib.Path(b).resolve()) for b in args.tidy]) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
