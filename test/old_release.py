#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""An older version of fn for the repositories' upgrade tests: the packages (every format but the
archives) of this machine's target's build packed again by cpack, from the same build, with only
the version changed, into WORK. Configure (repository-tests.cmake) gives what the target table
and the formats' modules say: each package's generator and file, and each format's spelling of
the release's version and of the old one.
    old_release.py --cpack=cpack --cpack-config=build/cross-TARGET/CPackConfig.cmake --old=0.9.0
                   --work=... --pack=GENERATOR=FILE... --spelled=VERSION=OLD..."""

import argparse
import re
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run  # noqa: E402


def body() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--cpack-config", type=Path, required=True)
    parser.add_argument("--old", required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--pack", action="append", required=True, metavar="GENERATOR=FILE")
    parser.add_argument("--spelled", action="append", required=True, metavar="VERSION=OLD")
    args = parser.parse_args()
    if not args.cpack_config.exists():
        fail(f"No {args.cpack_config}: the release builds it")
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)

    # Every name and field that holds the version, in each format's spelling of it: the values
    # of CPack's settings, but those that are paths, which may hold anything.
    config = args.cpack_config.read_text()
    spellings = [pair.split("=", 1) for pair in dict.fromkeys(args.spelled)]

    def respelled(match: re.Match) -> str:
        value = match.group(2)
        for spelled, old in spellings:
            value = value.replace(spelled, old)
        return f"{match.group(1)}{value}{match.group(3)}"
    # each occurrence in a value, such as the list of the files a build packs
    config = re.sub(r'(\nset\(CPACK_[A-Z0-9_]+ ")([^"/\n]*)("\))', respelled, config)
    for part, number in zip(("MAJOR", "MINOR", "PATCH"), args.old.split(".")):
        config = re.sub(rf'(set\(CPACK_PACKAGE_VERSION_{part}) "[^"]*"',
                        lambda m: f'{m.group(1)} "{number}"', config)
    (args.work / "CPackConfig.cmake").write_text(config)

    # The packages, of every format that has its license among its files: not the archives.
    packs = [pair.split("=", 1) for pair in args.pack]
    generators = list(dict.fromkeys(generator for generator, _ in packs))
    done = run([args.cpack, "--config", args.work / "CPackConfig.cmake",
                "-G", ";".join(generators), "-B", args.work], check=False)
    for _, file in packs:
        if done.returncode or not (args.work / file).exists():
            fail(f"cpack did not make {file}:\n{done.stdout}{done.stderr}")
    shutil.rmtree(args.work / "_CPack_Packages", ignore_errors=True)
    print(f"-- fn {args.old} packed in {args.work}: {' '.join(file for _, file in packs)}")


if __name__ == "__main__":
    main(body)
