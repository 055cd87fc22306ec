# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The rebuild as a rebuilder makes it, for the release's tests: the release's own source
archive unpacked outside the clone, with no git, and `cmake --workflow --preset rebuild` run
there for TARGET alone, must match every file of that target and the archive; then, against a
copy of the release with one byte of the target's .deb changed, the comparison must fail naming
that file, and no other; and configured again against another release, the rebuild must be of
that one's commit and time.

    python3 -m fnrelease.rebuild_check --dist build/dist --manifest release.json
        --target TRIPLET --cmake cmake [--work FOLDER]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time


def run(command, **kwargs):
    print("$ " + " ".join(command), flush=True)
    started = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)
    print(done.stdout, end="")
    print(f"(exit {done.returncode}, {time.monotonic() - started:.0f} s)", flush=True)
    return done


def verdicts(output):
    """Each file the comparison names, with its verdict (its lines as ctest shows them, after
    the test's number, or as it prints them)."""
    found = {}
    for line in output.splitlines():
        m = re.match(r"(?:\d+: )?  (matches|left out|DIFFERS) +(\S+?)(:|$)", line)
        if m:
            found[m.group(2)] = m.group(1)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    with open(args.manifest) as f:
        manifest = json.load(f)
    dist = os.path.abspath(args.dist)
    own = [a["file"] for a in manifest["artifacts"] if a.get("target") == args.target]
    source = [a["file"] for a in manifest["artifacts"] if a["format"] == "source"]
    debs = [a["file"] for a in manifest["artifacts"]
            if a.get("target") == args.target and a["format"] == "deb"]
    if not own or len(source) != 1 or len(debs) != 1:
        sys.exit(f"{args.manifest} names no files of {args.target}, or not one source archive "
                 "and one .deb of it")

    work = args.work or tempfile.mkdtemp(prefix="fn-rebuild-")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with tarfile.open(os.path.join(dist, source[0])) as tar:
        prefix = tar.next().name.split("/")[0]
        tar.extractall(work)  # the release's own archive, which the release's tests trust
    tree = os.path.join(work, prefix)
    failures = []
    if os.path.exists(os.path.join(tree, ".git")):
        failures.append("the source archive holds .git")

    env = dict(os.environ, FN_REBUILD_AGAINST=dist, FN_REBUILD_TARGETS=args.target)
    env.pop("FN_SIGNING_KEY", None)
    env.pop("SOURCE_DATE_EPOCH", None)  # the rebuild takes the release's
    # No git to be found: the rebuild must not need it, even where the machine has it.
    env["GIT_DIR"] = os.path.join(work, "no-git")
    rebuild = run([args.cmake, "--workflow", "--preset", "rebuild"], cwd=tree, env=env)
    found = verdicts(rebuild.stdout)
    if rebuild.returncode != 0:
        failures.append(f"the rebuild of {args.target} does not match the release")
    for file in own + source:
        if found.get(file) != "matches":
            failures.append(f"{file}: {found.get(file, 'not named')}, not matches")
    for top, _, files in os.walk(dist):
        for name in files:
            file = os.path.relpath(os.path.join(top, name), dist)
            if file not in found:
                failures.append(f"the comparison names no verdict for {file}")

    # One byte of the .deb changed, in a copy of the release: that file, and it alone, differs.
    changed = os.path.join(work, "changed")
    shutil.copytree(dist, changed)
    deb = os.path.join(changed, debs[0])
    with open(deb, "r+b") as f:
        f.seek(os.path.getsize(deb) // 2)
        byte = f.read(1)
        f.seek(-1, os.SEEK_CUR)
        f.write(bytes([byte[0] ^ 0x01]))
    settings = os.path.join(tree, "build", "rebuild-work", "rebuild.json")
    compare = run([sys.executable, "-B", "-m", "fnrelease.rebuild", "compare", settings,
                   "--against", changed], cwd=tree)
    found = verdicts(compare.stdout)
    differing = sorted(f for f, v in found.items() if v == "DIFFERS")
    if compare.returncode != 1 or differing != debs \
            or not re.search(r"does not match the release: " + re.escape(debs[0]) + "$",
                             compare.stdout, re.M):
        failures.append(f"with a byte of {debs[0]} changed, the comparison exits "
                        f"{compare.returncode} naming {differing or 'nothing'}, not 1 naming it")

    # Configured again against another release (its source archive of another commit, its
    # .buildinfo of another time): what it is of is that one's, not the first's.
    other = os.path.join(work, "other")
    os.makedirs(other)
    commit, epoch = "f" * 40, "1700000000"
    with tarfile.open(os.path.join(other, source[0]), "w:gz", format=tarfile.PAX_FORMAT,
                      pax_headers={"comment": commit}) as tar:
        top = tarfile.TarInfo(prefix)
        top.type, top.mode = tarfile.DIRTYPE, 0o755
        tar.addfile(top)
    buildinfo = [a["file"] for a in manifest["artifacts"] if a["format"] == "buildinfo"]
    for name in buildinfo:
        with open(os.path.join(dist, name)) as f:
            text = re.sub(r'(?m)^ SOURCE_DATE_EPOCH="[0-9]+"$', f' SOURCE_DATE_EPOCH="{epoch}"',
                          f.read())
        with open(os.path.join(other, name), "w") as f:
            f.write(text)
    again = run([args.cmake, "--preset", "rebuild"], cwd=tree,
                env=dict(env, FN_REBUILD_AGAINST=other))
    with open(settings) as f:
        said = json.load(f)
    if again.returncode != 0 or said["commit"] != commit or said["against"] != other \
            or f"The release's time: {epoch}" not in again.stdout:
        failures.append(f"configured again against {other}, of commit {commit} at {epoch}, the "
                        f"rebuild is of {said['commit']} against {said['against']} (configure "
                        f"exits {again.returncode})")

    if failures:
        print("\n".join(["FAILED:"] + failures) + f"\n(kept: {work})")
        return 1
    shutil.rmtree(work)
    print(f"The rebuild of {args.target} matches its {len(own) + 1} files, fails on a changed "
          f"{debs[0]}, and configured again against another release is of its commit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
