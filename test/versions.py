#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Each package manager orders fn's versions as their changelog does, a pre-release before its
release, each spelled as its format spells it (fn_version_for, cmake/version.cmake): each
format's own tool, as its module asks it (fn_<module>_version_order: dpkg --compare-versions,
rpm's own rpm.vercmp, pacman's vercmp), is asked of each pair of the table, both ways round, as
is the order the changelog's reader checks; and every spelling is one its format takes. The
reader and the modules are configure's, CMake, asked here as configure asks them. Skipped,
after every other check, for a tool that is missing.

    versions.py SOURCE WORK CMAKE        (CTest: fn_version_order)
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run, skip  # noqa: E402

# older  newer; "=" between them: the same version
CASES = """
1.1.0~rc1    1.1.0
1.1.0~rc1    1.1.0~rc2
1.1.0~rc2    1.1.0~rc10
1.1.0~beta2  1.1.0~rc1
1.1.0~alpha1 1.1.0~beta1
1.0.0        1.1.0~rc1
1.1.0        1.1.1~beta1
1.1.1~beta1  1.1.1
1.1.0~rc1    1.1.1
1.9.0        1.10.0
1.0.9        1.1.0~rc1
1.1.0~rc1  = 1.1.0~rc1
1.1.0      = 1.1.0
"""

# A file's name or an image's tag (OCI's [A-Za-z0-9_][A-Za-z0-9._-]*) holds neither "~" nor more.
ALLOWED = {"oci": "^[A-Za-z0-9_][A-Za-z0-9._-]*$", "source": "^[A-Za-z0-9_][A-Za-z0-9._-]*$"}

# Each call, a line "FUNCTION ARG...", is FUNCTION(VAR ARG...), answered a line each; the first
# line is the formats.
PROBE = """
include("${SOURCE}/cmake/version.cmake")
file(STRINGS "${WORK}/calls.txt" calls)
file(WRITE "${WORK}/answers.txt" "${fn_formats}\\n")
foreach(call IN LISTS calls)
    separate_arguments(call UNIX_COMMAND "${call}")
    list(POP_FRONT call function)
    cmake_language(CALL ${function} answer ${call})
    file(APPEND "${WORK}/answers.txt" "${answer}\\n")
endforeach()
"""


def asker(source: Path, work: Path, cmake: str):
    """ask(CALLS): the formats, and what each call [FUNCTION, ARG...] of the reader or a module
    gives, in a process of configure's CMake."""
    work.mkdir(parents=True, exist_ok=True)
    (work / "ask.cmake").write_text(PROBE)

    def ask(calls: list[list[str]]) -> tuple[list[str], list[str]]:
        (work / "calls.txt").write_text("".join(" ".join(call) + "\n" for call in calls))
        run([cmake, f"-DSOURCE={source}", f"-DWORK={work}", "-P", work / "ask.cmake"])
        formats, *answers = (work / "answers.txt").read_text().split("\n")[:-1]
        if len(answers) != len(calls):
            fail(f"{len(calls)} calls, {len(answers)} answers: {answers}")
        return formats.split(";"), answers
    return ask


def body() -> int:
    source, work, cmake = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    ask = asker(source, work, cmake)
    cases = []
    for line in CASES.split("\n"):
        if line.strip():
            words = line.split()
            expected = 0 if words[1:2] == ["="] else -1
            cases.append((words[0], words[-1], expected))
    formats, _ = ask([])

    # each format's hooks, then every spelling of every version of the table
    hooks = [(format, hook) for format in formats for hook in ("version_order", "version_characters")]
    _, named = ask([["fn_format_hook", format, hook] for format, hook in hooks])
    hook = dict(zip(hooks, named))
    versions = sorted({v for older, newer, _ in cases for v in (older, newer)})
    spellings = [(format, v) for format in formats + ["oci", "source"] for v in versions]
    _, spelled = ask([["fn_version_for", format, v] for format, v in spellings])
    spell = dict(zip(spellings, spelled))
    allowed = dict(ALLOWED)
    for format in formats:
        if hook[format, "version_characters"]:
            _, [allowed[format]] = ask([[hook[format, "version_characters"]]])

    # the changelog's own order, which refuses an entry out of it; and each format whose package
    # manager sorts versions, as its module asks that, both ways round
    calls = []
    for older, newer, _ in cases:
        calls += [["fn_version_less", older, newer], ["fn_version_less", newer, older]]
        for format in formats:
            if hook[format, "version_order"]:
                a, b = spell[format, older], spell[format, newer]
                calls += [[hook[format, "version_order"], a, b], [hook[format, "version_order"], b, a]]
    _, answers = ask(calls)
    answered = iter(answers)

    problems, missing = [], []
    compared = 0
    for older, newer, expected in cases:
        less, more = (next(answered) in ("TRUE", "ON", "1") for _ in range(2))
        if (less, more) != ((True, False) if expected == -1 else (False, False)):
            problems.append(f"the changelog's reader orders {older} and {newer} wrong")
        for format in formats:
            if not hook[format, "version_order"]:
                continue
            a, b = spell[format, older], spell[format, newer]
            forward, backward = next(answered), next(answered)
            needs = re.match(r"needs (.*)", forward)
            if needs:
                if needs[1] not in missing:
                    missing.append(needs[1])
                continue
            if forward != str(expected) or backward != str(-expected):
                problems.append(f"{format}: {a} against {b} is [{forward}], and the other way "
                                f"[{backward}], not {expected} and {-expected}")
            compared += 1

    # what each format lets a version hold, as its module says; every format of formats.txt
    # says so (and has a spelling: fn_version_for stops without one)
    for format in formats:
        if not hook[format, "version_characters"]:
            problems.append(f"{format}'s module does not say what its version may hold "
                            "(fn_<module>_version_characters)")
    for older, _, _ in cases:
        for format in formats + ["oci", "source"]:
            spelled_as = spell[format, older]
            if format in allowed and not re.search(allowed[format], spelled_as):
                problems.append(f"{format} spells {older} {spelled_as}, which it cannot hold")

    if problems:
        fail("Versions out of order:\n  " + "\n  ".join(problems))
    print(f"{compared} comparisons by the package managers' own tools agree")
    if missing:
        skip("needs " + ", ".join(missing))
    return 0


if __name__ == "__main__":
    main(body)
