# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""skippable.sh, as every skippable test runs: a pass that said "skipped: " is ctest's skip
(77); a failure stays one whatever it said, and so does a command's own 77; the rest passes on.

    python3 skippable.py        (CTest: fn_skippable)
"""

import subprocess
import sys
from pathlib import Path

# status of the command, what it prints, what skippable.sh must exit with
CASES = [
    (0, "skipped: needs a tool", 77),
    (1, "skipped: needs a tool", 1),
    (0, "checked, then\nskipped: needs a tool", 77),
    (0, 'said "not skipped: at all"', 0),
    (3, "", 3),
    (77, "", 1),
    (0, "", 0),
]


def main() -> int:
    script = Path(__file__).resolve().parent / "skippable.sh"
    failures = []
    for status, says, expected in CASES:
        done = subprocess.run(["sh", str(script), "sh", "-c", 'printf "%s\\n" "$1"; exit $2',
                               "-", says, str(status)], stdout=subprocess.PIPE, text=True)
        if done.returncode != expected or not done.stdout.startswith(says):
            failures.append(f"exit {status} saying [{says}] gives {done.returncode}, not "
                            f"{expected} (printed [{done.stdout}])")
    if failures:
        print("skippable.sh:\n  " + "\n  ".join(failures), file=sys.stderr)
        return 1
    print(f"skippable.sh maps the {len(CASES)} cases as ctest needs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
