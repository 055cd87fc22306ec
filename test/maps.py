#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless the binary, running, has the protections its ELF headers ask for, as
/proc/PID/maps shows them at its exit (bench/spawn.c, built here with CC, stops it there under
ptrace): no mapping both writable and executable, nor an executable stack; none of its read-only
or executable segments writable; with GNU_RELRO, the relocated data read-only too; and, when it
is a PIE, its own mapping not at one address in all of four runs (a 32-bit program's address
has 8 random bits: two runs would match once in 256).

    maps.py --cc=... --spawn=bench/spawn.c --readelf=... --binary=... --work=...
"""

import argparse
import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402

HEX = "0x[0-9a-f]+"
MAPPING = re.compile(r"([0-9a-f]+)-([0-9a-f]+) ([-r][-w][-x][ps]) ([0-9a-f]+) [^ ]+ [0-9]+ *(.*)")


def check(args) -> None:
    args.work.mkdir(parents=True, exist_ok=True)
    spawn = args.work / "spawn"
    try:
        tools.run([args.cc, "-O2", "-o", spawn, args.spawn])
    except tools.Failed as failure:
        tools.fail(f"{args.cc} could not build {args.spawn}: {failure}")
    elf = tools.run([args.readelf, "-W", "--file-header", "--program-headers", args.binary]).stdout
    path = os.path.realpath(args.binary)

    # The page is this machine's (4 KiB here; 16 or 64 KiB on some arm64 and ppc64le machines).
    try:
        page = os.sysconf("SC_PAGESIZE")
    except (ValueError, OSError):
        page = 4096
    mask = page - 1
    # The ELF's segments: each LOAD one as (start, end, flags) as linked, and GNU_RELRO's range.
    loads, relro = [], None
    for kind, vaddr, size, flags in re.findall(
            rf"\n +(LOAD|GNU_RELRO) +{HEX} +({HEX}) +{HEX} +{HEX} +({HEX}) ([RWE ][RWE ][RWE ])",
            elf):
        start, end = int(vaddr, 16), int(vaddr, 16) + int(size, 16)
        if kind == "LOAD":
            loads.append((start, end, flags.replace(" ", "")))
        else:
            # What the loader protects ends at a page's start: the linker pads it to one.
            relro = (start, end & ~mask)
    if not loads:
        tools.fail(f"{args.binary} has no LOAD segment")
    pie = bool(re.search(r"Type: +DYN", elf))

    lost: list[str] = []
    bases = []
    for run in range(1, 5):
        said = tools.run([spawn, "maps", args.binary], check=False)
        if said.returncode and said.stderr.startswith("ptrace: Operation not permitted"):
            tools.skip("needs ptrace, which this machine refuses (a container's seccomp, or "
                       "kernel.yama.ptrace_scope 2 or more)")
        elif said.returncode:
            tools.fail(f"{spawn} could not run {args.binary} under ptrace: {said.stderr}")
        (args.work / f"maps-{run}.txt").write_text(said.stdout)
        # Each mapping as (start, end, perms); the program's first, at offset 0 of its file,
        # gives where it was put.
        mappings, base = [], None
        for line in filter(None, said.stdout.split("\n")):
            fields = MAPPING.fullmatch(line)
            if not fields:
                tools.fail(f"cannot read this line of /proc/PID/maps: {line}")
            start, end, perms, offset, name = fields.groups()
            if re.match(".wx", perms):
                lost.append(f"writable and executable: {line}")
            if name == "[stack]" and "x" in perms:
                lost.append(f"executable stack: {line}")
            if name == "[vsyscall]":  # the kernel's, no part of the program
                continue
            mappings.append((int(start, 16), int(end, 16), perms))
            if name == path and re.fullmatch("0+", offset) and base is None:
                base = int(start, 16)
        if base is None:
            tools.fail(f"no mapping of {path} in {args.work}/maps-{run}.txt")
        base -= loads[0][0] & ~4095
        bases.append(base)

        def expect_not(what: str, low: int, high: int, perm: str) -> None:
            """Every mapping in all over [LOW, HIGH) of the program (its addresses as linked)
            lacks PERM."""
            low, high = base + (low & ~mask), base + high
            lost.extend(f"{what} {perms}" for start, end, perms in mappings
                        if start < high and end > low and perm in perms)

        for low, high, flags in loads:
            if "W" not in flags:
                expect_not(f"segment {flags} at {low:#x} is writable:", low, high, "w")
            if "E" not in flags:
                expect_not(f"segment {flags} at {low:#x} is executable:", low, high, "x")
        if relro:
            expect_not("the relocated data (RELRO) is writable:", *relro, "w")

    addresses = sorted(set(bases))
    if pie and len(addresses) == 1:
        lost.append(f"a PIE at one address in all four runs ({addresses[0]:#x})")
    if not pie and addresses != [0]:
        lost.append(f"a plain executable loaded {[f'{a:#x}' for a in addresses]} from where it "
                    "was linked")

    # With the kernel's randomisation off, a PIE's place cannot tell: said last, as skipped.
    randomize = Path("/proc/sys/kernel/randomize_va_space")
    fixed = pie and randomize.exists() and randomize.read_text().startswith("0")
    if fixed:
        lost = [what for what in lost if not what.startswith("a PIE at one address")]

    lost = list(dict.fromkeys(lost))
    if lost:
        tools.fail(f"{args.binary}, running ({args.work}/maps-1.txt):\n  " + "\n  ".join(lost))
    what = "W^X, no executable stack, read-only segments not writable"
    if relro:
        what += ", RELRO"
    if pie and not fixed:
        what += ", at a random address"
    print(f"-- {args.binary}, running: {what}")
    if fixed:
        tools.skip("needs the kernel to place programs at random (kernel.randomize_va_space is 0)")


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cc", required=True)
    parser.add_argument("--spawn", required=True, type=Path)
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--work", required=True, type=Path)
    return parser.parse_args()


if __name__ == "__main__":
    tools.main(lambda: check(arguments()))
