#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The changelog's reader (cmake/version.cmake, configure's), given each changelog of the table
in place of CHANGELOG.md: it refuses a malformed one, naming its line and what is wrong; of the
others it takes the newest entry's version and date, and writes each package's changelog (each
format's module writes its entries), of which dpkg-parsechangelog and rpmspec read back entry by
entry without a warning, the tree's own 1.0.0 as the .deb has always carried it; as the release
reads it, it refuses an entry dated later than today by the clock, whatever SOURCE_DATE_EPOCH
says. Skipped, after every other check, for a tool that is missing.

    changelog.py WORK CMAKE        (CTest: fn_changelog)
"""

import os
import re
import shutil
import sys
import time
from datetime import datetime, timezone
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from debian.deb822 import Deb822  # noqa: E402
from fnrelease.tools import fail, main, run, skip  # noqa: E402

MAINTAINER = "The fn developers <fn@example.org>"

# A configure's reading, in a process of its own, as a malformed changelog stops it: each
# package's changelog, the version, its release and its time, and the version as rpm spells it.
WRITE = """
include("${SOURCE}/cmake/version.cmake")
if(LIVE)
    fn_changelog_live() # as the release's configure reads it
endif()
foreach(format IN LISTS fn_formats)
    fn_format_hook(entry ${format} changelog_entry)
    if(entry)
        fn_changelog_file(${format} "${WORK}/changelog.${format}" "%s" 1)
    endif()
endforeach()
file(WRITE "${WORK}/version" "${FN_VERSION} ${fn_version_number} ${fn_version_epoch}")
fn_version_for(rpm rpm)
file(WRITE "${WORK}/version.rpm" "${rpm}")
""" % MAINTAINER

HEAD = ["<!--", "SPDX-FileCopyrightText: 2026 The fn developers", "-->", "", "# Changes", "",
        "Free text.", ""]  # the first entry is on line 9
FIRST = ["## 1.0.0 (2026-12-22)", "- First release: writes fn() to standard output and exits 0."]


def cases(midnight: int) -> list[tuple[str, str, str, list[str]]]:
    """Each case: its name, a changelog of its lines after the heading's, and what comes of it:
    "refused" and what the message says (a regular expression); or the version, its release and
    its time, and each entry's version=the epoch of its date. The last two are read as the
    release reads them, with SOURCE_DATE_EPOCH years back: dated by the clock, an entry of today
    is taken and one of tomorrow refused."""
    def day(epoch: int) -> str:
        return datetime.fromtimestamp(epoch, timezone.utc).strftime("%Y-%m-%d")
    today, tomorrow = day(midnight), day(midnight + 86400)
    return [
        ("one", "1.0.0 1.0.0 1797897600", "1.0.0=1797897600", FIRST),
        ("pre-release", "1.1.0~rc1 1.1.0 1799107200", "1.1.0~rc1=1799107200 1.0.0=1797897600",
         ["## 1.1.0~rc1 (2027-01-05)", "",
          "- Items with 100% of %{name}, ; and [brackets],",
          "  continued",
          "    and indented further.",
          "- Another.",
          "", *FIRST]),
        ("same-day", "1.1.0 1.1.0 1803772800",
         "1.1.0=1803772800 1.1.0~rc2=1803772800 1.1.0~rc1=1709164800",
         ["## 1.1.0 (2027-02-28)", "- Released.",
          "## 1.1.0~rc2 (2027-02-28)", "- Second candidate.",
          "## 1.1.0~rc1 (2024-02-29)", "- A leap day."]),
        ("no-date", "refused", r'CHANGELOG.md:9: an entry begins "## VERSION \(YYYY-MM-DD\)"',
         ["## 1.1.0", "- x"]),
        ("short-version", "refused", "CHANGELOG.md:9: 1.1 is no version",
         ["## 1.1 (2027-01-01)", "- x"]),
        ("dash", "refused", "CHANGELOG.md:9: 1.1.0-rc1 is no version",
         ["## 1.1.0-rc1 (2027-01-01)", "- x"]),
        ("bare-pre", "refused", "CHANGELOG.md:9: 1.1.0~rc is no version",
         ["## 1.1.0~rc (2027-01-01)", "- x"]),
        ("no-day", "refused", "CHANGELOG.md:9: 2027-02-29 is no day",
         ["## 1.1.0 (2027-02-29)", "- x"]),
        ("month", "refused", "CHANGELOG.md:9: 2027-13-01 is no day",
         ["## 1.1.0 (2027-13-01)", "- x"]),
        ("before-1970", "refused", "CHANGELOG.md:9: 1969-12-31 is no day since 1970",
         ["## 1.1.0 (1969-12-31)", "- x"]),
        ("oldest-first", "refused", "CHANGELOG.md:11: 1.1.0 follows 1.0.0",
         [*FIRST, "## 1.1.0 (2027-01-01)", "- x"]),
        ("twice", "refused", "CHANGELOG.md:11: 1.0.0 follows 1.0.0",
         [*FIRST, "## 1.0.0 (2026-12-22)", "- x"]),
        ("release-first", "refused", "CHANGELOG.md:11: 1.1.0 follows 1.1.0~rc1",
         ["## 1.1.0~rc1 (2027-01-01)", "- x", "## 1.1.0 (2027-01-01)", "- y"]),
        ("later-date", "refused", "CHANGELOG.md:11: 2027-01-02 is later than",
         ["## 1.1.0 (2027-01-01)", "- x", "## 1.0.0 (2027-01-02)", "- y"]),
        ("empty-entry", "refused", "CHANGELOG.md:9: an entry lists what changed",
         ["## 1.1.0 (2027-01-01)", "", *FIRST]),
        ("empty-last", "refused", "CHANGELOG.md:11: an entry lists what changed",
         [*FIRST, "## 0.9.0 (2026-01-01)"]),
        ("prose", "refused", "CHANGELOG.md:10: an entry holds lines",
         ["## 1.1.0 (2027-01-01)", "What changed:", "- x"]),
        ("stray-continuation", "refused", "CHANGELOG.md:11: an entry holds lines",
         ["## 1.1.0 (2027-01-01)", "", "  continued from nothing"]),
        ("nothing", "refused", "CHANGELOG.md has no entry", ["Only text."]),
        ("release-today", f"1.1.0 1.1.0 {midnight}", f"1.1.0={midnight} 1.0.0=1797897600",
         [f"## 1.1.0 ({today})", "- Today.", *FIRST]),
        ("release-tomorrow", "refused",
         f"CHANGELOG.md:9: 1.1.0 is dated {tomorrow}, later than today, {today}: apt would "
         "refuse the release until then",
         [f"## 1.1.0 ({tomorrow})", "- Tomorrow.", *FIRST]),
    ]


LIVE = ("release-today", "release-tomorrow")

# What the tree's 1.0.0 gives, as the .deb has carried it since 1.0.0.
WRITTEN = {
    ("deb", "one"): """fn (1.0.0) unstable; urgency=medium

  * First release: writes fn() to standard output and exits 0.

 -- The fn developers <fn@example.org>  Tue, 22 Dec 2026 00:00:00 +0000
""",
    # the Arch package's, which nothing parses: as pacman -Qc shows it
    ("pacman", "pre-release"): """1.1.0rc1 (2027-01-05)
- Items with 100% of %{name}, ; and [brackets],
  continued
  and indented further.
- Another.

1.0.0 (2026-12-22)
- First release: writes fn() to standard output and exits 0.
""",
}


def body() -> int:
    work, cmake = Path(sys.argv[1]), sys.argv[2]
    source = Path(__file__).resolve().parent.parent
    work.mkdir(parents=True, exist_ok=True)
    (work / "write.cmake").write_text(WRITE)
    parsechangelog, rpmspec = shutil.which("dpkg-parsechangelog"), shutil.which("rpmspec")
    missing = [tool for tool, found in (("dpkg-parsechangelog (Debian: dpkg-dev)", parsechangelog),
                                        ("rpmspec (Debian: rpm)", rpmspec)) if not found]
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    midnight = int(time.time()) // 86400 * 86400

    problems = []
    table = cases(midnight)
    for name, outcome, expected, lines in table:
        at = work / name
        shutil.rmtree(at, ignore_errors=True)
        at.mkdir()
        (at / "CHANGELOG.md").write_text("\n".join(HEAD + lines) + "\n")
        live = ["-DLIVE=ON"] if name in LIVE else []
        done = run([cmake, f"-DSOURCE={source}", f"-DWORK={at}",
                    f"-DFN_CHANGELOG={at}/CHANGELOG.md", *live, "-P", work / "write.cmake"],
                   check=False, env={**env, "SOURCE_DATE_EPOCH": "1000000000"} if live else env)
        log = " ".join((done.stdout + done.stderr).split())  # as message() wraps it
        if outcome == "refused":
            if done.returncode == 0 or not re.search(expected, log):
                problems.append(f"{name}: not refused with [{expected}]: {log}")
            continue
        if done.returncode != 0:
            problems.append(f"{name}: refused: {log}")
            continue
        version = (at / "version").read_text()
        if version != outcome:
            problems.append(f"{name}: version and time [{version}], not [{outcome}]")
        entries = [entry.split("=") for entry in expected.split()]

        # Debian's, entry by entry, as dpkg reads it
        if parsechangelog:
            parsed = run([parsechangelog, "-l", at / "changelog.deb", "--format", "rfc822",
                          "--all"], check=False)
            fields = [(p.get("Version"), p.get("Maintainer"), p.get("Timestamp"))
                      for p in Deb822.iter_paragraphs(parsed.stdout)]
            wanted = [(v, MAINTAINER, epoch) for v, epoch in entries]
            if parsed.returncode or parsed.stderr or fields != wanted:
                problems.append(f"{name}: dpkg-parsechangelog reads {fields}, not {wanted}: "
                                f"{parsed.stderr}")

        # RPM's, in a package's description as rpmbuild reads one: rpm dates an entry at noon
        if rpmspec:
            package = at / "fn.rpmbuild"  # what rpmbuild builds fn from, but for its files
            package.write_text(f"Name: fn\nVersion: {(at / 'version.rpm').read_text()}\n"
                               "Release: 1\nSummary: fn\nLicense: MIT\n%description\nfn\n"
                               f"%changelog\n{(at / 'changelog.rpm').read_text()}")
            parsed = run([rpmspec, "-q", "--qf", "[%{CHANGELOGTIME} %{CHANGELOGNAME}\n]",
                          package], check=False)
            wanted = "".join(f"{int(epoch) + 43200} {MAINTAINER} - {v}-1\n" for v, epoch in entries)
            if parsed.returncode or parsed.stderr or parsed.stdout != wanted:
                problems.append(f"{name}: rpmspec reads\n{parsed.stdout}not\n{wanted}{parsed.stderr}")
            text = run([rpmspec, "-q", "--qf", "[%{CHANGELOGTEXT}\n]", package], check=False).stdout
            if name == "pre-release" and "100% of %{name}, ; and [brackets]" not in text:
                problems.append(f"{name}: rpm reads the text as\n{text}")

        for (format, of), text in WRITTEN.items():
            if of == name:
                written = (at / f"changelog.{format}").read_text()
                if written != text:
                    problems.append(f"{name}: the {format} changelog is\n{written}not\n{text}")

    if problems:
        fail("The changelog's reader:\n  " + "\n  ".join(problems))
    print(f"{len(table)} changelogs read as they should be")
    if missing:
        skip("needs " + ", ".join(missing))
    return 0


if __name__ == "__main__":
    main(body)
