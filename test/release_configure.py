# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's configure, again and again in a clone of the last commit: signed with a key
named in FN_SIGNING_KEY, it stays signed by it when configured again without the variable (as
the build does by itself after a pull), stops when the key is no longer in the keyring, and is
unsigned only when asked (-DFN_SIGNING_KEY=); an address it cannot publish stops it too.

    with-gnupg.sh python3 release_configure.py CMAKE SOURCE WORK     (CTest: release_configure)
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run, skip  # noqa: E402

# Each case: the configure's environment and arguments, one after the other in the same
# folder, and what it must say; "!" before it: and fail. {home} is the keyring's GnuPG home,
# {empty} one without the key: neither is written out; {key} the key's fingerprint.
CASES = [
    ("named", "GNUPGHOME={home} FN_SIGNING_KEY={key}", "",
     "The release is signed by {key}"),
    ("again, without FN_SIGNING_KEY", "GNUPGHOME={home}", "",
     "FN_SIGNING_KEY is not set: the keys this folder was configured with sign "
     ".*The release is signed by {key}"),
    ("the key gone", "GNUPGHOME={empty}", "",
     "!FN_SIGNING_KEY names {key}, which is not one secret key"),
    ("unsigned, as asked", "GNUPGHOME={home}", "-DFN_SIGNING_KEY=",
     "The release is not signed: FN_SIGNING_KEY names no key"),
    ("unsigned, again", "GNUPGHOME={home}", "",
     "The release is not signed: FN_SIGNING_KEY names no key"),
    ("an address without its scheme", "GNUPGHOME={home}", "-DFN_REPO_URL=example.org/fn",
     '!FN_REPO_URL is "example.org/fn": it must be an absolute http:// or https:// URL'),
]


def configure() -> None:
    cmake, source, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    gnupg = os.environ.get("FN_TEST_GNUPGHOME")
    if not shutil.which("git") or not shutil.which("gpg") or not gnupg:
        skip("needs git, gpg, and FN_TEST_GNUPGHOME from with-gnupg.sh")
    shutil.rmtree(work, ignore_errors=True)
    (work / "empty").mkdir(parents=True)
    clone = work / "fn"
    run(["git", "clone", "--quiet", source, clone])
    env = dict(os.environ, GNUPGHOME=gnupg)
    run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "",
         "--quick-generate-key", "kept <kept@fn.invalid>", "rsa3072", "sign", "1y"], env=env)
    listing = run(["gpg", "--batch", "--with-colons", "--list-secret-keys",
                   "<kept@fn.invalid>"], env=env).stdout
    found = re.search(r"\nfpr:+([0-9A-F]+):", listing)
    if not found:
        fail(f"No key to sign with:\n{listing}")
    key = found.group(1)
    names = {"home": gnupg, "empty": str(work / "empty"), "key": key}
    problems = []
    for name, environment, arguments, expected in CASES:
        expected = expected.format(**names)
        fails = expected.startswith("!")
        expected = expected.removeprefix("!")
        case_env = {k: v for k, v in os.environ.items() if k != "FN_SIGNING_KEY"}
        case_env.update(part.format(**names).split("=", 1) for part in environment.split())
        done = run([cmake, "--preset", "dist", *arguments.split()], check=False, cwd=clone,
                   env=case_env, stderr=subprocess.STDOUT)
        said = re.sub(r"[ \n]+", " ", done.stdout)
        if not re.search(expected, said) or fails != (done.returncode != 0):
            problems.append(f"{name}: expected [{expected}], the configure (exit "
                            f"{done.returncode}) said: {said}")
    if problems:
        fail("The release's configure:\n  " + "\n  ".join(problems))
    print(f"The release's configure, in {len(CASES)} cases, keeps, drops and refuses its keys "
          "as asked")


if __name__ == "__main__":
    main(configure)
