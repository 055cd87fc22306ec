#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless the binary is a hardened Windows program: relocatable for ASLR (DYNAMIC_BASE,
and its relocations kept), HIGH_ENTROPY_VA when 64-bit, NX_COMPAT, no link time in its header,
and no DLL of the MinGW runtime to find.

    pe.py --objdump=... --binary=... --bits=32|64
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402


def check(args) -> None:
    pe = tools.run([args.objdump, "-p", args.binary]).stdout
    wanted = {"DYNAMIC_BASE": "DYNAMIC_BASE", "NX_COMPAT": "NX_COMPAT",
              "its relocations": r"Base Relocation Directory \[\.reloc\]",
              "no time stamp": "Time/Date[^\n]* 1970\n"}  # the time stamp is 0
    if args.bits == 64:
        wanted["HIGH_ENTROPY_VA"] = "HIGH_ENTROPY_VA"
    lost = [property for property, pattern in wanted.items() if not re.search(pattern, pe)]
    dlls = re.findall(r"DLL Name: [^\n]+", pe)
    lost += [f"static runtime ({dll})" for dll in dlls
             if re.search(r"(lib(gcc|stdc|winpthread)|mingw)", dll)]
    if lost:
        tools.fail(f"{args.binary} lost: {', '.join(lost)}")
    print(f"-- {args.binary}: ASLR, NX, no time stamp; {', '.join(dlls)}")


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--bits", required=True, type=int, choices=[32, 64])
    return parser.parse_args()


if __name__ == "__main__":
    tools.main(lambda: check(arguments()))
