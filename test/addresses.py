#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's check of its addresses, FN_SOURCE_URL and FN_REPO_URL (cmake/addresses.cmake),
as its configure makes it, in CMake: each address of the table is taken as written, taken
without its trailing slashes, or refused with the rule it breaks.

    addresses.py CMAKE WORK      (CTest: release_addresses)
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402

# Each case: the address, then what comes of it, taken as ADDRESS or refused (None).
CASES = [
    ("https://example.org/fn/packages", "https://example.org/fn/packages"),
    ("http://example.org:8080/a/b-c_d.e~f%20", "http://example.org:8080/a/b-c_d.e~f%20"),
    ("https://example.org", "https://example.org"),
    ("https://example.org/fn/", "https://example.org/fn"),
    ("https://example.org/fn//", "https://example.org/fn"),
    ("", None),
    ("example.org/fn", None),
    ("/srv/fn", None),
    ("ftp://example.org/fn", None),
    ("https://", None),
    ("https:///fn", None),
    ("https://example.org/my fn", None),
    ('https://example.org/"fn"', None),
    ("https://example.org/'fn'", None),
    ("https://example.org/fn\n/x", None),
    ("https://example.org/f\tn", None),
    ("https://example.org/fn;x", None),  # what CMake's lists would split at
    ("https://example.org/fn?x=1", None),
    ("https://example.org/fn#x", None),
    ("https://example.org/fn\\x", None),
]
RULE = ("it must be an absolute http:// or https:// URL, a host then a path of letters, digits "
        "and -._~%!$&()*+,=:@/ alone (no space, quote, semicolon, control character, ?, # or \\)")


def check(cmake: str, work: Path) -> None:
    work.mkdir(parents=True, exist_ok=True)
    probe = work / "address.cmake"
    probe.write_text('include("${ADDRESSES}")\nfn_release_address(address FN_REPO_URL)\n'
                     'message("taken: [${address}]")\n')
    addresses = Path(__file__).resolve().parent.parent / "cmake/addresses.cmake"
    problems = []
    for address, outcome in CASES:
        done = tools.run([cmake, f"-DADDRESSES={addresses}", f"-DFN_REPO_URL={address}",
                          "-P", probe], check=False)
        said = re.sub(r"[ \n]+", " ", done.stdout + done.stderr)  # as message() wraps it
        if outcome is None:
            shown = re.sub(r"[ \n]+", " ", address)
            if done.returncode == 0 or f'FN_REPO_URL is "{shown}": {RULE}' not in said:
                problems.append(f"[{address}] not refused with its rule: {said}")
        elif done.returncode or said != f"taken: [{outcome}] ":
            problems.append(f"[{address}] not taken as [{outcome}]: {said}")
    if problems:
        tools.fail("The release's addresses:\n  " + "\n  ".join(problems))
    print(f"-- {len(CASES)} addresses taken or refused as they should be")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tools.main(lambda: check(sys.argv[1], Path(sys.argv[2])))
