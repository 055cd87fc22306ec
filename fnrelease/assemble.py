# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""Puts the release in DIR: the release's build's last step, and the step test/assemble.py
makes fail. Every file of the manifest, those that PACKS holds and the signatures it names,
made by each of KEYS at TIME (cmake/signing.cmake says how), and nothing else, with the one of
format "sums" listing the others as `sha256sum -c` reads (--unsigned: the files alone, without a
key). DIR is removed first and the release assembled beside it, in DIR.partial, which is renamed
to DIR once whole: a run that fails or is stopped leaves no DIR, only what says it is partial.
Each file is written under a temporary name and renamed, and is readable by all, whatever the
umask. With --git and --source, a work tree changed since the release's build began stops it
first (fnrelease.unchanged). With --complete, the manifest is written there once the release is
in place, every file of it with its size and SHA-256 (the targets' builds recorded theirs; the
release's own files are made after the manifest).

    python3 -m fnrelease.assemble --manifest=release.json --packs=PACKS --dir=DIR
        [--complete=release.json] [--gpg=GPG --keys=A,B --time=T --digest=D | --unsigned]
        [--git=GIT --source=SOURCE]"""

import argparse
import json
import os
import re
import shutil
import sys

from fnrelease.tools import fail, main, run, sha256
from fnrelease.unchanged import check as check_unchanged


def signed_by(signature: str) -> str:
    """The file SIGNATURE is of: InRelease the Release beside it, any other its name without its
    suffix (.asc, .sig, .gpg)."""
    if re.search(r"(^|/)InRelease$", signature):
        return signature[:-len("InRelease")] + "Release"
    return re.sub(r"\.[a-z]+$", "", signature)


def sign(args, keys: list, file: str, signature: str, output: str) -> None:
    """The signature SIGNATURE of FILE, by each of KEYS, of the kind its name asks for: .sig
    binary (pacman's), InRelease clearsigned (apt's), any other armored and detached (.asc;
    apt's Release.gpg)."""
    name = os.path.basename(signature)
    kind = (["--clearsign"] if name == "InRelease" else
            ["--detach-sign"] if name.endswith(".sig") else ["--armor", "--detach-sign"])
    users = [part for key in keys for part in ("--local-user", key)]
    done = run([args.gpg, "--batch", "--yes", "--faked-system-time", f"{args.time}!",
                "--digest-algo", args.digest, *users, *kind, "--output", output, file],
               check=False)
    if done.returncode != 0:
        fail(f"gpg could not sign {file}:\n{done.stderr}")


def remove(path: str) -> None:
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def assemble(args) -> None:
    with open(args.manifest) as f:
        manifest = json.load(f)
    artifacts = manifest["artifacts"]
    sums = [a["file"] for a in artifacts if a["format"] == "sums"]
    if len(sums) != 1:
        fail(f"{args.manifest} names {len(sums)} files of format sums, not one")
    sums = sums[0]
    copied = [a["file"] for a in artifacts if a["format"] not in ("sums", "signature")]
    signatures = [a["file"] for a in artifacts if a["format"] == "signature"]
    keys = [key for key in args.keys.split(",") if key]
    if signatures and not keys:
        if not args.unsigned:
            fail(f"{args.manifest} names signatures, and no KEYS are given to make them")
        signatures = []

    # The release before is first renamed partial, at once: a run stopped while it removes it
    # leaves no DIR.
    partial = f"{args.dir}.partial"
    remove(partial)
    if os.path.lexists(args.dir):
        os.rename(args.dir, partial)
        remove(partial)
    os.mkdir(partial)
    os.chmod(partial, 0o755)

    def publish(name: str) -> None:
        """The file NAME.tmp of the partial release, in place as NAME."""
        os.chmod(f"{partial}/{name}.tmp", 0o644)
        os.replace(f"{partial}/{name}.tmp", f"{partial}/{name}")

    def make_signature(signature: str) -> None:
        sign(args, keys, f"{partial}/{signed_by(signature)}", signature,
             f"{partial}/{signature}.tmp")
        publish(signature)

    # Every file but the sums and the signatures, copied; then what the manifest has signed,
    # the sums last, as they list the other signatures.
    listed = []
    for file in copied:
        os.makedirs(os.path.dirname(f"{partial}/{file}"), exist_ok=True)
        shutil.copyfile(f"{args.packs}/{file}", f"{partial}/{file}.tmp")
        publish(file)
        listed.append(file)
    sign_sums = False
    for signature in signatures:
        if signature == f"{sums}.asc":
            sign_sums = True
        else:
            make_signature(signature)
            listed.append(signature)
    with open(f"{partial}/{sums}.tmp", "w") as out:
        for file in sorted(listed):
            out.write(f"{sha256(f'{partial}/{file}')}  {file}\n")
    publish(sums)
    if sign_sums:
        make_signature(f"{sums}.asc")

    # The folders too are readable by all.
    for folder, dirs, _ in os.walk(partial):
        for name in dirs:
            os.chmod(os.path.join(folder, name), 0o755)

    if args.git:
        check_unchanged(args.git, args.source)
    # Every file of the manifest with its size and SHA-256: what a target's build recorded, the
    # release must hold; the release's own are stated here.
    if args.complete:
        for artifact in artifacts:
            path = f"{partial}/{artifact['file']}"
            digest = sha256(path)
            recorded = artifact.get("sha256")
            if recorded and recorded != digest:
                fail(f"{artifact['file']} is not the file its build recorded")
            artifact["size"] = os.path.getsize(path)
            artifact["sha256"] = digest
    os.rename(partial, args.dir)
    if args.complete:
        with open(f"{args.complete}.tmp", "w") as out:
            json.dump(manifest, out, indent=2, sort_keys=True)
            out.write("\n")
        os.replace(f"{args.complete}.tmp", args.complete)


def body():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--packs", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--complete")
    parser.add_argument("--gpg", default="gpg")
    parser.add_argument("--keys", default="", help="fingerprints, apart by commas")
    parser.add_argument("--time", default="")
    parser.add_argument("--digest", default="SHA512")
    parser.add_argument("--unsigned", action="store_true")
    parser.add_argument("--git", default="")
    parser.add_argument("--commit")  # a rebuild's, which the assembly does not use
    parser.add_argument("--source", default="")
    args = parser.parse_args()
    try:
        assemble(args)
    except OSError as error:  # out of space, say: said as the system says it
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main(body)
