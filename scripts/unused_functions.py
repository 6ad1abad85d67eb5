#!/usr/bin/env python3
"""Lists the functions defined in src/ that the program itself never names.

Every function and method defined or declared in src/ is taken from Universal Ctags. Each name is
then looked up as a whole word in the code of src/ (comments and string literals left out), and the
places where the function itself is declared or defined are not counted. A name the rest of src/
never uses is "called by nothing" when tests/ and bench/ do not name it either, and "only by tests
or benchmarks" when they do.

The lookup goes by bare name: two functions of one name (overloads, methods of different classes)
count as used when either is, so the lists can only miss a dead function, never report a live one
as dead. Constructors, destructors, operators and main() are left out: the language calls them.
Virtual functions and overrides are listed apart, as are functions in the files given with
--frozen, for a reader to judge.

Usage: scripts/unused_functions.py [--frozen GLOB ...] [--list]
"""

import argparse
import collections
import fnmatch
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_code(text):
    """The text without comments and string or character literals, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if c == "/" and nxt == "/":
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and nxt == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and nxt == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            end = text.find(")" + delim + '"', k)
            end = n if end < 0 else end + len(delim) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def source_files(top):
    for base, _, files in os.walk(os.path.join(ROOT, top)):
        for f in files:
            if f.endswith((".cpp", ".h")):
                yield os.path.relpath(os.path.join(base, f), ROOT)


def word_counts(files):
    """name -> {file: {line: occurrences}}"""
    counts = collections.defaultdict(lambda: collections.defaultdict(collections.Counter))
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as fh:
            code = strip_code(fh.read())
        for lineno, line in enumerate(code.split("\n"), 1):
            for m in IDENT.finditer(line):
                counts[m.group(0)][path][lineno] += 1
    return counts


def function_tags():
    out = subprocess.run(
        ["ctags", "-R", "-u", "--output-format=json", "--languages=C++", "--map-C++=+.h",
         "--kinds-C++=fp", "--fields=+KSnseZ", "--fields-C++=+{properties}", "-o", "-", "src"],
        cwd=ROOT, capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frozen", nargs="*", default=[], help="files (globs) listed apart")
    ap.add_argument("--list", action="store_true", help="print every function found")
    args = ap.parse_args()

    src = word_counts(source_files("src"))
    others = word_counts(list(source_files("tests")) + list(source_files("bench")))

    tags = collections.defaultdict(list)
    for t in function_tags():
        name = t["name"]
        scope = t.get("scope", "").split("::")[-1]
        if name.startswith(("operator", "~", "__anon")) or name == scope or name == "main" or "<" in name:
            continue
        tags[name].append(t)

    groups = collections.defaultdict(list)
    for name, ts in sorted(tags.items()):
        # Uses in src/ other than the function's own declaration and definition lines.
        own = collections.Counter((t["path"], t["line"]) for t in ts)
        uses = 0
        for path, lines in src.get(name, {}).items():
            for line, k in lines.items():
                uses += max(0, k - own.get((path, line), 0))
        if uses:
            continue
        test_uses = sum(sum(lines.values()) for lines in others.get(name, {}).values())
        where = sorted({t["path"] for t in ts})
        scope = sorted({t.get("scope", "") for t in ts})
        props = {p for t in ts for p in t.get("properties", "").split(",") if p}
        if any(fnmatch.fnmatch(p, g) for p in where for g in args.frozen):
            kind = "frozen"
        elif props & {"virtual", "override", "pure", "final"}:
            kind = "virtual"
        else:
            kind = "tests" if test_uses else "nothing"
        groups[kind].append((name, scope, where, test_uses))

    titles = {"nothing": "called by nothing", "tests": "called only by tests or benchmarks",
              "virtual": "virtual or override, nothing names it", "frozen": "in frozen files"}
    for kind in ("nothing", "tests", "virtual", "frozen"):
        print(f"{titles[kind]}: {len(groups[kind])}")
    if args.list:
        for kind in ("nothing", "tests", "virtual", "frozen"):
            print(f"\n== {titles[kind]}")
            for name, scope, where, test_uses in groups[kind]:
                sc = "/".join(s for s in scope if s)
                print(f"{name}\t{sc}\t{' '.join(where)}\t{test_uses}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
