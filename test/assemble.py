#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's last step, the assembly, made to fail as a maintainer's run does, and each time
leaving no release in place, nor the one before it: only one made whole. Run on the files of the
release's build. Its sums are the manifest's file of format sums (SHA256SUMS).
  interrupted  SIGINT to its process group at later and later points, until one run ends first:
               each run leaves no DIR or a whole one, readable by all though made under umask 077
  full         on a file system that holds every file of it but its sums
  edited       from a clone of SOURCE with README.md edited, unless FN_DIST_ALLOW_CHANGES

    assemble.py MODE --manifest=release.json --packs=... --work=... --cmake=...
                [--source=... --git=...]                              (release_assembly_MODE)
"""

import argparse
import json
import os
import re
import shutil
import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run, skip  # noqa: E402

TREE = Path(__file__).resolve().parent.parent


def assembler(args, folder: Path, *given: str) -> list:
    """The command that assembles the release, unsigned, in FOLDER, given more settings."""
    # env execs it in the sources' folder, so that a signal reaches it and timeout waits for it.
    return ["env", "-C", TREE, sys.executable, "-B", "-m", "fnrelease.assemble",
            f"--manifest={args.manifest}", f"--packs={args.packs}", "--unsigned",
            f"--dir={folder}", *given]


def whole(folder: Path, sums: str) -> bool:
    return run(["sha256sum", "-c", "--strict", "--quiet", sums], cwd=folder,
               check=False).returncode == 0


def expect_whole(folder: Path, sums: str, what: str) -> None:
    if not whole(folder, sums):
        fail(f"{what}, yet {folder} is not a whole release")


def unreadable(folder: Path) -> list[str]:
    found = []
    for parent, dirs, files in os.walk(folder):
        for name, want in [(d, 0o755) for d in dirs] + [(f, 0o644) for f in files]:
            mode = os.lstat(Path(parent, name)).st_mode
            if not stat.S_ISLNK(mode) and stat.S_IMODE(mode) != want:
                found.append(str(Path(parent, name)))
    return found


def interrupted(args, folder: Path, sums: str) -> None:
    if not shutil.which("timeout"):
        skip("needs timeout (Debian: coreutils)")
    stopped, status, ms = 0, None, 0
    # Each millisecond at first, then further apart, however long a run takes.
    while ms < 600000:
        ms += ms // 8 + 1
        # timeout signals the process group it starts the command in
        status = run(["timeout", "-s", "INT", f"{ms // 1000}.{ms % 1000:03d}",
                      "sh", "-c", 'umask 077 && exec "$@"', "-", *assembler(args, folder)],
                     check=False).returncode
        # Stopped just after it put the release in place, a run leaves it whole.
        if folder.exists():
            expect_whole(folder, sums, f"Stopped after {ms} ms (status {status})")
        if status == 0:
            break
        elif not folder.exists():
            stopped += 1
    if stopped == 0 or status != 0:
        fail(f"No run was both stopped and left to end: {stopped} stopped")
    if found := unreadable(folder):
        fail("Made under umask 077, not 0644 for a file, 0755 for a folder:\n" + "\n".join(found))
    print(f"{stopped} runs stopped at later and later points left no release")


def full(args, folder: Path, sums: str, manifest: dict) -> None:
    # The space each file takes on tmpfs, in whole pages.
    size = sum((path.stat().st_size + 4095) // 4096 * 4096
               for path in (Path(args.packs) / a["file"] for a in manifest["artifacts"])
               if path.exists())
    unshare = ["unshare", "--mount"] + ([] if os.getuid() == 0 else ["--map-root-user"])
    # The file system lasts as long as its namespace: what the run left is listed inside it.
    script = """
        size=$1 mnt=$2 sums=$3 && shift 3
        mount -t tmpfs -o size="$size" fn "$mnt" || exit 99
        mkdir "$mnt/dist" && : >"$mnt/dist/$sums" && "$@"
        echo "assembled: $?" && ls -A "$mnt\""""
    done = run([*unshare, "sh", "-c", script, "-", size, args.work, sums,
                *assembler(args, folder)], check=False)
    found = re.search(r"assembled: ([0-9]+)\n(.*)", done.stdout, re.DOTALL)
    if not found:
        skip(f"no small file system to be made here ({' '.join(unshare)}: {done.stderr})")
    status, left = int(found.group(1)), found.group(2)
    if status == 0 or "No space left on device" not in done.stderr:
        fail(f"On a file system {size} bytes large, the release did not stop for want of "
             f"space:\n{done.stderr}")
    if re.search(r"(^|\n)dist\n", left):
        fail(f"Out of space, the release left a dist folder: [{left}]")
    print(f"Out of space, it stopped and left [{left}]")


def edited(args, folder: Path, sums: str) -> None:
    clone = Path(args.work) / "fn"
    run([args.git, "clone", "--quiet", args.source, clone])
    check = [f"--git={args.git}", f"--source={clone}"]
    # FN_DIST_ALLOW_CHANGES=1, as given: a run that was told to go on anyway
    for tree, allow, refused in [("unchanged", None, False), ("edited", None, True),
                                 ("edited", "1", False)]:
        if tree == "edited":
            with open(clone / "README.md", "a") as readme:
                readme.write("An edit made after configure.\n")
        # A release of an earlier run, which a failed one must not leave to be taken for its own.
        folder.mkdir(parents=True, exist_ok=True)
        (folder / sums).write_text("")
        env = {name: value for name, value in os.environ.items()
               if name != "FN_DIST_ALLOW_CHANGES"}
        if allow:
            env["FN_DIST_ALLOW_CHANGES"] = allow
        done = run(assembler(args, folder, *check), check=False, env=env)
        given = f"FN_DIST_ALLOW_CHANGES={allow}" if allow else ""
        if refused and (done.returncode == 0 or "README.md" not in done.stderr):
            fail(f"A tree {tree} after configure was not refused, naming README.md:\n"
                 f"{done.stderr}")
        elif refused and folder.exists():
            fail(f"Refused for an edit, yet {folder} is there")
        elif not refused and done.returncode != 0:
            fail(f"A tree {tree} ({given}) was refused:\n{done.stderr}")
        elif not refused:
            expect_whole(folder, sums, f"A tree {tree} ({given}) went through")
        run([args.git, "-C", clone, "checkout", "--quiet", "--", "README.md"])
    print("An edit stopped the release; unedited, or let through, it was made")


def check(args) -> None:
    manifest = json.loads(Path(args.manifest).read_text())
    sums = next(a["file"] for a in manifest["artifacts"] if a["format"] == "sums")
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    folder = work / "dist"
    if args.mode == "interrupted":
        interrupted(args, folder, sums)
    elif args.mode == "full":
        full(args, folder, sums, manifest)
    else:
        edited(args, folder, sums)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["interrupted", "full", "edited"])
    for option in ("manifest", "packs", "work", "cmake"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--source", default="")
    parser.add_argument("--git", default="git")
    main(lambda: check(parser.parse_args()))
