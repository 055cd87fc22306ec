# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release made once more, by Debian's reprotest, and compared with DIST, byte for byte,
signatures included. DIST is reprotest's control (--control-build): one build more, not two,
from a clean clone, with reprotest's variations:
  on: build_path (its folder in TMPDIR, and the clone's), environment, exec_path, home,
      locales (et_EE.UTF-8 where installed, C.UTF-8 else), timezone (UTC+14), umask (0002),
      aslr, kernel (uname says 2.6), num_cpus (more than half of them, as fewer would slow
      the build; on 2 cores both), time (faketime, days later: as far as the signing keys stay
      valid 90 days more, as configure demands; gpg's own time is pinned to the release's, so
      the signatures are the same), domain_host (a host and domain name in a namespace of
      their own), user_group (user 65534, when run as root: through root-sudo.sh, as Debian
      12's sudo refuses reprotest's arguments), fileordering (disorderfs: every folder of the
      clone lists its files in a new order; root-sudo.sh runs disorderfs and fusermount as
      root, as /dev/fuse may be root's alone, and disorderfs with --multi-user=yes);
  off: fileordering where disorderfs is missing or cannot mount (no /dev/fuse), user_group
      and domain_host when not root (no other user to become, and a host name only in a user
      namespace, where the build would be its root), and time without faketime: each one off
      is said before the build and again in the last line, with why; one of these asked for
      that reprotest's log does not name as varied fails the test.
SOURCE_DATE_EPOCH is unset for it, and it signs with DIST's keys (FN_SIGNING_KEY), through the
caller's own gpg-agent (GNUPGHOME's): FN_TEST_GNUPGHOME, which with-gnupg.sh gives and
removes, holds their public keys alone, and fnrelease.agent forwards its agent's socket to the
caller's, so that a key under a passphrase the agent holds (gpg-preset-passphrase) signs it
too, and no secret key is copied. Then every signature verifies with gpgv, by each key the
manifest names, and a changed SHA256SUMS does not. diffoscope, where installed, shows what
differs.

    with-gnupg.sh python3 release_twice.py --source=... --dist=... --manifest=release.json
        --work=... --reprotest=... [--diffoscope=...]        (CTest: release_reproducible)
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import verify  # noqa: E402
from fnrelease.tools import fail, main, run, sha256, skip  # noqa: E402

TESTS = Path(__file__).resolve().parent
OTHER = 65534  # the user the build is made as, when run as root
MARGIN = 92  # days: configure takes no key that expires within 90, and two spare a midnight


def files_of(folder: Path) -> list[str]:
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if not p.is_dir())


def signing(keys: list[str], gnupg: str | None, work: Path) -> list[str]:
    """The environment that signs as DIST was signed: with the same keys, through the caller's
    agent, from a home of the test's own that holds their public keys. Their signatures are
    made at the release's time and are deterministic, so they too must be the same."""
    if not keys:
        print("The release is not signed, nor is this one")
        return []
    lacking = (not shutil.which("gpg") or not shutil.which("gpgv")
               or run(["gpg", "--batch", "--list-secret-keys", *keys], check=False).returncode)
    if not gnupg or lacking:
        skip(f"the release is signed by {keys}, as its manifest says: making it again needs "
             "gpg, gpgv, those secret keys in GnuPG's keyring (GNUPGHOME) and "
             "FN_TEST_GNUPGHOME (with-gnupg.sh)")
    # Each signs here as the release signs, with no one to answer a prompt.
    for key in keys:
        done = run(["gpg", "--batch", "--pinentry-mode", "error", "--local-user", f"{key}!",
                    "--yes", "--detach-sign", "--output", work / "probe.sig", __file__],
                   check=False)
        if done.returncode:
            fail(f"The signing key {key} cannot sign here without asking for a passphrase: "
                 f"preset it in gpg-agent (gpg-preset-passphrase) or remove it:\n{done.stderr}")
    exported = subprocess.run(["gpg", "--batch", "--export", *keys], check=True,
                              stdout=subprocess.PIPE).stdout
    theirs = dict(os.environ, GNUPGHOME=gnupg)
    subprocess.run(["gpg", "--batch", "--quiet", "--import"], input=exported, env=theirs,
                   check=True)
    run(["gpgconf", "--kill", "all"], env=theirs)
    return [f"GNUPGHOME={gnupg}", f"FN_SIGNING_KEY={' '.join(keys)}"]


def days_on(keys: list[str], gnupg: str | None) -> int:
    """How far the clock may move on: as many days as the keys allow."""
    days = 400
    if not keys:
        return days
    listing = run(["gpg", "--batch", "--with-colons", "--list-keys", *keys],
                  env=dict(os.environ, GNUPGHOME=gnupg)).stdout
    now = time.time()
    for line in listing.splitlines():
        fields = line.split(":")
        if fields[0] in ("pub", "sub") and len(fields) > 6 and fields[6].isdigit():
            days = min(days, int((int(fields[6]) - now) // 86400) - MARGIN)
    return days


def disorderfs_mounts(work: Path) -> str | None:
    """Why disorderfs cannot vary the file order here, or None: it mounts a folder of the
    test's own, which it then lets go."""
    if not shutil.which("disorderfs") or not shutil.which("fusermount"):
        return "it needs disorderfs and fusermount (Debian: disorderfs, fuse3)"
    files, shown = work / "fuse/files", work / "fuse/shown"
    files.mkdir(parents=True)
    shown.mkdir()
    try:
        done = run(["disorderfs", "-q", "--multi-user=yes", files, shown], check=False)
        if done.returncode:
            return ("disorderfs cannot mount, as FUSE (/dev/fuse) needs: "
                    + (done.stderr.strip() or f"exit {done.returncode}"))
        run(["fusermount", "-u", shown])
        return None
    finally:
        shutil.rmtree(work / "fuse", ignore_errors=True)


def variations(keys: list[str], gnupg: str | None, work: Path, tmp: str,
               bin_folder: Path) -> tuple[list[str], list[str], int, bool]:
    """reprotest's variations, what is not varied and why, who runs the build, and whether
    root-sudo.sh stands in for sudo (in BIN_FOLDER)."""
    varied, unvaried = ["+all"], []
    why = disorderfs_mounts(work)
    if why:
        varied.append("-fileordering")
        unvaried.append(f"not the file order: {why}")
    days = days_on(keys, gnupg)
    if not shutil.which("faketime"):
        varied.append("-time")
        unvaried.append("not the date: it needs faketime")
    elif days > 0:
        varied.append(f"time.faketimes=+{days}days")
    else:
        varied.append("-time")
        unvaried.append(f"not the date: a signing key expires within {MARGIN} days")
    locales = run(["locale", "-a"], check=False).stdout.splitlines()
    if "et_EE.utf8" not in locales:
        varied.append("locales.locale=C.UTF-8")
    builder, sudo = os.getuid(), False
    if os.getuid() == 0:
        # reprotest's scratch folder is in the temporary folder, which the other user must
        # reach.
        if run(["setpriv", f"--reuid={OTHER}", f"--regid={OTHER}", "--clear-groups", "test",
                "-x", tmp], check=False).returncode:
            varied += ["-user_group", "-domain_host"]
            unvaried.append(f"not the user nor the host name: user {OTHER} cannot reach {tmp}")
        else:
            varied += [f"user_group.available+={OTHER}:{OTHER}", "domain_host.use_sudo=1"]
            builder, sudo = OTHER, True
            # The build calls it as that user too (reprotest's mkdir does), who may not reach
            # WORK (as in root's home).
            bin_folder.chmod(0o755)
            shutil.copyfile(TESTS / "root-sudo.sh", bin_folder / "sudo")
            (bin_folder / "sudo").chmod(0o755)
            if gnupg:
                run(["chown", "-R", f"{OTHER}:{OTHER}", gnupg])
    else:
        # Without sudo, reprotest names the host in a user namespace, whose root is the build's
        # user: there, makepkg's run as user 65534 cannot be.
        varied += ["-user_group", "-domain_host"]
        unvaried.append("not the user nor the host name: only root can become another user, "
                        "and name the host outside a user namespace")
    return varied, unvaried, builder, sudo


def differing(dist: Path, again: Path, diffoscope: str | None) -> list[str]:
    """The files that differ, or that one of the two lacks; diffoscope shows how each does."""
    names = sorted(set(files_of(dist)) | set(files_of(again)))
    found = []
    for name in names:
        if (dist / name).exists() and (again / name).exists():
            if sha256(dist / name) == sha256(again / name):
                continue
            if diffoscope:
                subprocess.run([diffoscope, dist / name, again / name])
        found.append(name)
    return found


def signatures_verify(dist: Path, manifest: dict, keys: list[str], work: Path) -> int:
    """Each signature verifies against the release's keyring, by every key, and a changed
    SHA256SUMS does not; the count of signatures."""
    keyrings = {a["file"] for a in manifest["artifacts"] if a["format"] == "keyring"}
    keyring = next(dist / name for name in sorted(keyrings) if name.endswith(".pgp"))
    checked = 0
    for name in files_of(dist):
        path = dist / name
        if name in keyrings or not (path.name == "InRelease"
                                    or path.suffix in (".asc", ".sig", ".gpg")):
            continue
        wrong = verify.lacking(keys, keyring, path, verify.signed_data(path))
        if wrong:
            fail(f"{name} does not verify: {wrong}")
        checked += 1
    changed = work / "SHA256SUMS"
    changed.write_text((dist / "SHA256SUMS").read_text() * 2)
    valid, done = verify.signers(keyring, dist / "SHA256SUMS.asc", changed)
    if done.returncode == 0 or valid:
        fail("A changed SHA256SUMS verifies against SHA256SUMS.asc")
    return checked


def twice() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("source", "dist", "manifest", "work", "reprotest"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--diffoscope", default="")
    args = parser.parse_args()
    dist, work = Path(args.dist), Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    manifest = json.loads(Path(args.manifest).read_text())
    keys = manifest["signing_keys"]
    gnupg = os.environ.get("FN_TEST_GNUPGHOME")
    tmp = os.environ.get("TMPDIR") or "/tmp"
    env = signing(keys, gnupg, work)

    # The folder of sudo's stand-in, removed however the test ends (ctest's timeout stops it
    # with SIGTERM).
    bin_folder = Path(tempfile.mkdtemp(prefix="fn-reprotest-", dir=tmp))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        varied, unvaried, builder, sudo = variations(keys, gnupg, work, tmp, bin_folder)
        for line in unvaried:
            print(f"Varied by reprotest, but {line}")
        # The control: DIST, where reprotest's own build would have put it.
        control = work / "control/source-root/build"
        control.mkdir(parents=True)
        run(["cp", "-a", dist, control / "dist"])
        clone = work / "clone/fn"
        run(["git", "clone", "--quiet", args.source, clone])
        half = max(1, (os.cpu_count() or 2) // 2)
        log = work / "reprotest.log"
        print(f"Making the release again with reprotest --variations={','.join(varied)} "
              f"--min-cpus={half} (its log: {log})", flush=True)
        through_agent = []
        if keys:
            # by its path, as it runs the command here, in the clone's folder
            through_agent = [sys.executable, "-B", TESTS.parent / "fnrelease/agent.py",
                             "--home", gnupg, "--uid", str(builder), "--"]
        child_env = dict(os.environ)
        if sudo:
            child_env["PATH"] = f"{bin_folder}:{child_env['PATH']}"
        with open(log, "w") as out:
            differ = subprocess.run(
                [*through_agent, "env", "-u", "SOURCE_DATE_EPOCH", "-u", "GNUPGHOME",
                 "-u", "FN_SIGNING_KEY", *env, args.reprotest, "--verbosity=1",
                 f"--variations={','.join(varied)}", f"--min-cpus={half}",
                 f"--control-build={work / 'control'}", f"--store-dir={work / 'store'}",
                 "--no-diffoscope", f"--source-root={clone}",
                 "cmake --preset dist && cmake --build --preset dist", "build/dist"],
                stdout=out, stderr=subprocess.STDOUT, env=child_env).returncode
    finally:
        shutil.rmtree(bin_folder, ignore_errors=True)
    text = log.read_text(errors="replace")
    said = [line for line in text.splitlines()
            if re.search(r'variation:|^Reproduction|build "experiment', line)]
    print("reprotest said:\n  " + "\n  ".join(said))
    # What it varied, as it says (build "experiment-1": vary fileordering, ...): none of those
    # asked for is dropped unsaid.
    made = re.search(r'build "experiment-1": (.*)', text)
    if differ in (0, 1):
        if not made:
            fail(f"reprotest's log does not say what it varied: {log}")
        named = set(re.findall(r"vary (\w+)", made.group(1)))
        dropped = [name for name in ("fileordering", "time", "user_group", "domain_host")
                   if f"-{name}" not in varied and name not in named]
        if dropped:
            fail(f"reprotest did not vary {', '.join(dropped)}, though asked to: {log}")
    # reprotest's diff says whether they differ; diffoscope, which it would stop at for a tool
    # that diffoscope-minimal lacks, then shows how each file does.
    again = work / "store/experiment-1/source-root/build/dist"
    if differ == 1 and again.is_dir():
        fail(f"Made twice, these differ: {differing(dist, again, args.diffoscope or None)}")
    elif differ != 0:
        print("\n".join(text.splitlines()[-60:]))
        fail(f"reprotest could not make the release again ({differ}): {log}")
    count = len(files_of(dist))
    but = f", varied by all but {'; '.join(unvaried)}" if unvaried else ", varied in every way"
    print(f"All {count} files are the same{but}")
    if keys:
        checked = signatures_verify(dist, manifest, keys, work)
        print(f"All {checked} signatures verify with gpgv, by each of the keys, and a changed "
              "SHA256SUMS does not")


if __name__ == "__main__":
    main(twice)
