# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Builds the sources twice, from trees at paths of different lengths, and fails unless the two
programs are byte for byte the same.
Both take the musl that --musl names, if any, as built for this tree: it is fn's build that is
compared here, and the release made twice compares musl's.
Each tree holds the files the release takes (fnrelease/sources.py), not the build folder this
test runs in, wherever that is, nor a packager's.

    python3 reproducible.py --source=... --work=... --cmake=... --cxx=... --build-type=...
                            [--toolchain=... --target=...] [--musl=...]
                                                        (CTest: fn_reproducible_<type>)
"""

import argparse
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import sources  # noqa: E402
from fnrelease.tools import fail, main, run, sha256  # noqa: E402


def built(args, tree: Path) -> Path:
    """The program built from a copy of the sources in TREE."""
    shutil.rmtree(tree, ignore_errors=True)
    sources.copy(args.source, tree / "source")
    cross = []
    if args.toolchain:
        toolchain = args.toolchain.replace(f"{args.source}/", f"{tree}/source/")
        cross.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    if args.target:
        cross.append(f"-DFN_TARGET={args.target}")
    if args.musl:
        cross.append(f"-DFN_MUSL={args.musl}")
    run([args.cmake, "-S", tree / "source", "-B", tree / "build",
         f"-DCMAKE_CXX_COMPILER={args.cxx}", *cross, f"-DCMAKE_BUILD_TYPE={args.build_type}",
         "-DBUILD_TESTING=OFF"])
    # A multi-config generator takes the type here, and puts the program in a folder of it.
    run([args.cmake, "--build", tree / "build", "--target", "fn", "--config", args.build_type])
    programs = [tree / folder / name
                for folder in ("build", f"build/{args.build_type}")
                for name in ("fn", "fn.exe", "fn.wasm") if (tree / folder / name).is_file()]
    if len(programs) != 1:
        fail(f"The {args.build_type} build in {tree}/build has {len(programs)} programs where "
             f"one was expected: {[str(p) for p in programs]}")
    return programs[0]


def twice() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("source", "work", "cmake", "cxx", "build-type"):
        parser.add_argument(f"--{option}", required=True)
    for option in ("toolchain", "target", "musl"):
        parser.add_argument(f"--{option}", default="")
    args = parser.parse_args()
    first, second = (built(args, Path(args.work) / place)
                     for place in ("a", "somewhere-else-entirely"))
    first_hash, second_hash = sha256(first), sha256(second)
    if first_hash != second_hash:
        fail(f"{args.build_type} builds differ:\n  {first_hash}  {first}\n"
             f"  {second_hash}  {second}")
    print(f"{args.build_type}: both builds are {first_hash}")


if __name__ == "__main__":
    main(twice)
