#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless the binary is a hardened ELF program, as its link (dynamic, static-pie or
static) allows: no segment both writable and executable (but the PLT of HPPA's and SPARC's glibc
ABI) and no executable stack always; position-independent unless plainly static; full RELRO and
bound at start where glibc's start-up applies it, and no RELRO under musl's, which leaves it
writable; the C library's checked output call when fortified; as its only shared library, libc
when dynamic, none and no interpreter when static; and, under musl, nothing of glibc's. maps.py
shows what of this holds at run time.

    elf.py --readelf=... --binary=... --link=... --libc=glibc|musl --fortify=yes|no
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402


def check(args) -> None:
    elf = tools.run([args.readelf, "-W", "--file-header", "--program-headers", "--dynamic",
                     "--syms", args.binary]).stdout
    musl = args.libc == "musl"
    lost = []

    def expect(what: str, pattern: str, present: bool = True) -> None:
        if bool(re.search(pattern, elf, re.S)) != present:
            lost.append(what)

    expect("non-executable stack", r"GNU_STACK[^\n]* RW +0x")
    # On HPPA and SPARC, glibc's ABI has the dynamic loader write the PLT it then runs: the data
    # segment that holds it is writable and executable, whatever the link asks.
    wx = ""
    if re.search(r"Machine: +(HPPA|Sparc v9)\n", elf):
        wx = " but for its PLT, which its ABI has written at run time"
    else:
        expect("no segment writable and executable", r"\n +LOAD [^\n]* RWE ", False)
    if musl:
        expect("no RELRO (musl's start-up leaves it writable)", "GNU_RELRO", False)
    else:
        expect("GNU_RELRO", "GNU_RELRO")
    if args.link == "static":
        expect("a plain executable", r"Type: +EXEC")
        expect("no dynamic section", r"\n +DYNAMIC ", False)
    else:
        expect("PIE", r"Type: +DYN .*\(FLAGS_1\)[^\n]* PIE")
        if not musl:
            expect("BIND_NOW", r"\(FLAGS\)[^\n]*BIND_NOW|\(FLAGS_1\)[^\n]* NOW")
    if args.fortify == "yes":
        expect("FORTIFY (__printf_chk)", "__printf_chk")
    if musl:
        expect("musl's start-up (__init_libc)", " __init_libc\n")
        expect("nothing of glibc's", "GLIBC|_IO_stdin_used|_IO_2_1_stdout_|__libc_setup_tls",
               False)

    needed = re.findall(r"\(NEEDED\)[^\n]*\[(.*)\]", elf)
    if args.link == "dynamic":
        if len(needed) != 1 or not re.fullmatch(r"libc\.so\.[0-9.]+", needed[0]):
            lost.append(f"NEEDED is {needed}, not [libc.so.N]")
    else:
        expect("static (it has an interpreter)", "program interpreter", False)
        if needed:
            lost.append(f"NEEDED is {needed}, not []")

    if lost:
        tools.fail(f"{args.binary} lost: {', '.join(lost)}")
    relro = "" if musl else ", RELRO"
    print(f"-- {args.binary}: {args.link}{relro}, W^X{wx}, no executable stack, NEEDED {needed}")


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--link", required=True, choices=["dynamic", "static-pie", "static"])
    parser.add_argument("--libc", required=True)
    parser.add_argument("--fortify", required=True, choices=["yes", "no"])
    return parser.parse_args()


if __name__ == "__main__":
    tools.main(lambda: check(arguments()))
