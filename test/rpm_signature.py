#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A signed .rpm of the release differs from the one its build packed in its signature header
alone: the lead, and the header and payload after the signature, are the unsigned package's,
byte for byte, so that the signature adds nothing to what is installed. (rpmsign --delsign takes
the signature out, and the space reserved for it too: it does not give back the unsigned file,
only its header and payload.)
    rpm_signature.py SIGNED.rpm UNSIGNED.rpm"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main  # noqa: E402

LEAD = 96


def parts(file: Path) -> tuple[bytes, bytes]:
    """FILE's lead, and what follows its signature header."""
    data = file.read_bytes()
    start = data[LEAD:LEAD + 16]
    if not start.startswith(bytes.fromhex("8eade801")):
        fail(f"{file} has no signature header after its lead")
    entries = int.from_bytes(start[8:12], "big")
    size = int.from_bytes(start[12:16], "big")
    end = (LEAD + 16 + 16 * entries + size + 7) // 8 * 8  # padded to 8 bytes
    return data[:LEAD], data[end:]


def body() -> None:
    signed, unsigned = Path(sys.argv[1]), Path(sys.argv[2])
    ours, theirs = parts(signed), parts(unsigned)
    if len(ours[1]) < 1000:
        fail(f"{signed} holds too little after its signature header")
    if signed.read_bytes() == unsigned.read_bytes():
        fail(f"{signed} is the unsigned package itself")
    if ours != theirs:
        fail(f"{signed} differs from {unsigned} beyond its signature")
    print(f"-- {signed.name} is {unsigned.name} but for its signature header")


if __name__ == "__main__":
    main(body)
