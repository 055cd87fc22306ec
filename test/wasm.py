#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless the module is a valid WebAssembly module that imports nothing but WASI preview
1's functions, and is at most 16 KiB.

    wasm.py --objdump=wasm-objdump --validate=wasm-validate --module=...
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402

WASI = "wasi_snapshot_preview1"


def check(args) -> None:
    if tools.run([args.validate, args.module], check=False).returncode:
        tools.fail(f"{args.module} is not a valid module")
    listing = tools.run([args.objdump, "-x", "-j", "Import", args.module], check=False)
    imports = re.findall(r"<- ([^.\n]+\.[^\n]+)", listing.stdout)
    if listing.returncode or not imports:
        tools.fail(f"{args.objdump} found no imports in {args.module}")
    foreign = [name for name in imports if not name.startswith(f"{WASI}.")]
    size = args.module.stat().st_size
    if foreign or size > 16384:
        tools.fail(f"{args.module}: {size} bytes; imports from outside WASI: {foreign}")
    names = [name.removeprefix(f"{WASI}.") for name in imports]
    print(f"-- {args.module}: {size} bytes, importing from {WASI}: {', '.join(names)}")


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--validate", required=True)
    parser.add_argument("--module", required=True, type=Path)
    return parser.parse_args()


if __name__ == "__main__":
    tools.main(lambda: check(arguments()))
