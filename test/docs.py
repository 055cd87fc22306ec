#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless what README.md and docs/*.md name is there: each relative link's file and
anchor, each in-tree path they show in code, each preset they run; and each document in docs/
is linked from another. A path counts as in-tree when its first part is at the top of the
release's files (fnrelease/sources.py: not a build folder, nor a packager's debian/, whose names
the documents give to what is made); a word with < > * … $ { } is a pattern, not a path.

    docs.py SOURCE        (CTest: fn_docs)
"""

import json
import posixpath
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.sources import sources  # noqa: E402
from fnrelease.tools import fail, main  # noqa: E402

# The commands that take a preset, and the kind of preset each takes.
COMMANDS = {"cmake --workflow --preset ": "workflowPresets", "cmake --preset ": "configurePresets",
            "cmake --build --preset ": "buildPresets", "ctest --preset ": "testPresets"}
PATTERN_MARKS = "<>*…${}"


def unfenced(text: str):
    """The lines of TEXT, numbered from 1, each with whether it is inside a fence (a fence's
    own lines are given as fenced)."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("```"):
            fenced = not fenced
            yield number, line, True
        else:
            yield number, line, fenced


def anchors(text: str) -> list[str]:
    """The anchors of a document's headings, as GitHub makes them."""
    found: list[str] = []
    for _, line, fenced in unfenced(text):
        heading = re.match(r"#+ +(.*)$", line)
        if fenced or not heading:
            continue
        slug = re.sub(r"[^a-z0-9 _-]", "", heading[1].lower()).replace(" ", "-")
        unique, n = slug, 0
        while unique in found:
            n += 1
            unique = f"{slug}-{n}"
        found.append(unique)
    return found


def body() -> int:
    source = Path(sys.argv[1])
    tops = {path.split("/")[0] for path in sources(str(source))}
    docs = sorted(str(p.relative_to(source)) for p in (source / "docs").glob("*.md") if p.is_file())
    if not docs:
        fail(f"{source}/docs holds no document")
    documents = ["README.md"] + docs
    presets = json.loads((source / "CMakePresets.json").read_text())
    named = {kind: [p["name"] for p in presets.get(kind, [])] for kind in COMMANDS.values()}
    problems = []

    def check_word(doc: str, number: int, word: str):
        """A word of code that names a path in the tree must name one that is there."""
        word = re.sub(r"^(\./)+", "", re.sub(r"[,.:)\"';]+$", "", re.sub(r"^[(\"']+", "", word)))
        if any(mark in word for mark in PATTERN_MARKS):
            return
        slash = word.find("/")
        if slash < 1:  # no path, or an absolute one
            return
        if word[:slash] in tops and not (source / word).exists():
            problems.append(f"{doc}:{number}: `{word}`, which is not in the tree")

    linked = set()
    for doc in documents:
        folder = posixpath.dirname(doc)
        text = (source / doc).read_text()

        # Every preset it runs, in prose or in code.
        for command, kind in COMMANDS.items():
            for found in re.finditer(re.escape(command) + r"([-A-Za-z0-9_.$]*)", text):
                name = found[1]
                if re.fullmatch(r"[A-Z_]+", name) or "$" in name:
                    continue  # stands for any
                if name not in named[kind]:
                    number = text.count("\n", 0, found.start()) + 1
                    problems.append(f"{doc}:{number}: `{command}{name}`: CMakePresets.json has "
                                    "no such preset")

        for number, line, fenced in unfenced(text):
            if line.startswith("```"):
                continue
            if fenced:
                for word in re.split(r"[ \t]+", line):
                    check_word(doc, number, word)
                continue

            # Code spans: the odd pieces between backticks.
            pieces = line.split("`")
            if len(pieces) % 2 == 0:
                problems.append(f"{doc}:{number}: a code span is not closed on its line")
            for piece in pieces[1::2]:
                for word in re.split(r"[ \t]+", piece):
                    check_word(doc, number, word)
            prose = "".join(piece + " " for piece in pieces[0::2])

            # Links, in the prose alone: [text](target).
            at = 0
            while (at := prose.find("](", at)) != -1:
                at += 2
                end = prose.find(")", at)
                if end == -1:
                    break
                target = prose[at:end].split(" ")[0]  # not its title
                if re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                    continue  # another site: not followed
                target, _, anchor = target.partition("#")
                if target == "":
                    path = doc
                else:
                    path = posixpath.normpath(posixpath.join(folder, target))
                    if path != doc:
                        linked.add(path)
                if not (source / path).exists():
                    problems.append(f"{doc}:{number}: a link to {target}, which is not in the tree")
                elif anchor and path.endswith(".md") \
                        and anchor not in anchors((source / path).read_text()):
                    problems.append(f"{doc}:{number}: a link to #{anchor}, no heading of {path}")

    for doc in docs:
        if doc not in linked:
            problems.append(f"{doc}:1: no document links to it")

    if problems:
        fail("The documents name what is not there:\n  " + "\n  ".join(problems))
    print(f"{len(documents)} documents: every link, path and preset they name is there")
    return 0


if __name__ == "__main__":
    main(body)
