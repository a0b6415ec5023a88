#!/usr/bin/env python3
"""Fails when an #include crosses the layers the wrong way.

The layers (docs: the design notes' picture), by top-level folder:
  engine/                          the engine: libraries only, no folder of the game
  shell/ slime/ toys/ sound/ ads/  the game's subsystems: each itself and the engine only
  language/ tools/
  platform/                        the back ends: itself and the engine only
  game/                            the scenes and main(): anything
  platform/desktop/demo/           the renderer's demo program, a main() of its own: anything
  tests/ bench/ fuzz/              mirror what they exercise: the tests of the engine and of
                                   the tools build on their layer alone; the other tests, the
                                   benchmarks and the fuzz targets (each drives one parser of
                                   outside input, wherever it lives) may include anything

Every quoted include of every C++ file that git knows is read: "folder/..." names a file from
the source root, anything else a file beside the includer. Angle-bracket includes are the
libraries'. Known crossings still to be mended are listed in KNOWN below, file by file, and
reported on each run; one that is gone must leave the list, so the list only shrinks.

Usage: scripts/check_layers.py [--no-known] [ROOT]
  (exit status 1 on a crossing, 0 when clean; --no-known: every crossing is an error)
"""
import os
import re
import subprocess
import sys

SUBSYSTEMS = {"shell", "slime", "toys", "sound", "ads", "language", "tools"}
EVERYTHING = SUBSYSTEMS | {"engine", "platform", "game", "tests", "bench", "fuzz"}

# Folders whose files must keep to their layer, and what each may include.
ALLOWED = {"engine": {"engine"}, "platform": {"platform", "engine"}}
for sub in SUBSYSTEMS:
    ALLOWED[sub] = {sub, "engine"}
# Tests of one layer mirror it (and may use the tests' own support files).
MIRRORS = {
    "tests/engine": {"engine", "tests"},
    "tests/engine_alloc": {"engine", "tests"},
    "tests/tools": {"tools", "engine", "tests"},
}

# Crossings known and not yet mended: (including file, included file). Each is a debt: mend it
# and take its line out.
KNOWN = set()

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


# Programs of their own beside the game, which like the game's main() may bring anything.
PROGRAMS = ("platform/desktop/demo/",)


def layer_of(path):
    """The layer a file of the tree belongs to, as a key of ALLOWED or MIRRORS, or None for a
    file that may include anything."""
    parts = path.split("/")
    if path.startswith(PROGRAMS):
        return None
    for mirror in sorted(MIRRORS, key=len, reverse=True):
        if path.startswith(mirror + "/"):
            return mirror
    if parts[0] in ALLOWED:
        return parts[0]
    return None


def resolve(root, includer, name):
    """The included file, relative to the root: from the root when its first folder is one of
    the tree's, else beside the includer."""
    first = name.split("/")[0]
    if "/" in name and first in EVERYTHING:
        # The tests' own folder is on their include path too: "sound/x.h" from a test may be
        # tests/sound/x.h.
        if (
            includer.startswith("tests/")
            and not os.path.exists(os.path.join(root, name))
            and os.path.exists(os.path.join(root, "tests", name))
        ):
            return "tests/" + name
        return name
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return name


def top(path):
    return path.split("/")[0]


def crossings(root, files):
    found = []
    for f in files:
        layer = layer_of(f)
        if layer is None:
            continue
        allowed = MIRRORS.get(layer) or ALLOWED[layer]
        try:
            with open(os.path.join(root, f), encoding="utf-8", errors="replace") as src:
                text = src.read()
        except OSError as e:
            found.append((f, f"(unreadable: {e})", 0))
            continue
        for m in INCLUDE.finditer(text):
            target = resolve(root, f, m.group(1))
            folder = top(target)
            if folder not in EVERYTHING:
                continue  # a library's header, or a generated one
            if folder not in allowed:
                line = text.count("\n", 0, m.start()) + 1
                found.append((f, target, line))
    return found


def source_files(root):
    """The C++ files git knows under `root`; every one on disk when it is no git work tree."""
    exts = (".cpp", ".h", ".hpp", ".cc")
    git = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, text=True)
    if git.returncode == 0 and git.stdout:
        listed = [f for f in git.stdout.split("\0") if f.endswith(exts)]
        return [f for f in listed if os.path.exists(os.path.join(root, f))]
    found = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
        found += [os.path.relpath(os.path.join(folder, n), root) for n in names if n.endswith(exts)]
    return found


def main():
    args = sys.argv[1:]
    known = set() if "--no-known" in args else KNOWN
    args = [a for a in args if a != "--no-known"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files = sorted(source_files(root))
    found = crossings(root, files)
    seen = {(f, t) for f, t, _ in found}
    bad = [(f, t, n) for f, t, n in found if (f, t) not in known]
    stale = sorted(known - seen)
    for f, t, n in sorted(found):
        if (f, t) in known:
            print(f"layers: known, still to mend: {f}:{n} includes {t}")
    for f, t, n in bad:
        why = sorted(MIRRORS.get(layer_of(f)) or ALLOWED[layer_of(f)])
        print(f"layers: error: {f}:{n} includes {t}: {layer_of(f)}/ may include only "
              f"{', '.join(w + '/' for w in why)}")
    for f, t in stale:
        print(f"layers: error: {f} no longer includes {t}: take it out of KNOWN in "
              f"scripts/check_layers.py")
    if bad or stale:
        return 1
    print(f"layers: clean ({len(files)} files, {len(found)} known crossings)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
