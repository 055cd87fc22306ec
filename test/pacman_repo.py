#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's pacman repository as a user of Arch Linux meets it: pacman with a pacman.conf of
the test's own (every path in WORK, SigLevel = Required DatabaseRequired, Server = file:// of a
copy of DIST/arch/$arch), in an empty root, with no network (unshare -n): no key can be looked
up. Its keyring holds the keys of the case, imported by gpg and trusted as pacman-key
--lsign-key would make them (without the local secret key that pacman-key --init makes).
    with-gnupg.sh pacman_repo.py @clients.args --dist=build/dist --manifest=release.json
                                 --client=pacman --case=... --work=...
CASE, with CLIENT a row of test/repository-cases.txt, as in rpm_repo.py, for this machine's
package. The test's own keys are made in FN_TEST_GNUPGHOME. Skipped without pacman or root, or
where the manifest says the release is unsigned."""

import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.repo_client import Case, case_main, left, logged, need_root, tool  # noqa: E402
from fnrelease.repo_client import writes_fn  # noqa: E402
from fnrelease.tools import fail, run  # noqa: E402

PACKAGE = "fn from the repository"


def body(case: Case) -> None:
    work, dist = case.work, case.dist
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    keyring = work / "gnupg"
    case.gpg_homes.append(keyring)  # pacman's agent, stopped too

    case.release_keys("pacman", "arch/{machine}/fn.db.sig")
    arch = case.machine
    dist_repo = dist / "arch" / arch
    pacman_tool = tool("pacman", "pacman-package-manager")
    pacman_key = tool("pacman-key", "pacman-package-manager")
    unshare = tool("unshare", "util-linux")
    need_root()

    def signed_repo(folder: Path, key: str, faked: str | None = None) -> None:
        """The packages of FOLDER signed by KEY, the database made with their signatures in it
        (repo-add), and signed by KEY, as plain files."""
        at = ["--faked-system-time", faked] if faked else []
        packages = sorted(folder.glob("*.pkg.tar.zst"))
        for old in {*folder.glob("*.sig"), *folder.glob("fn.*")}:
            old.unlink()
        for package in packages:
            run([*case.gpg, *at, "-u", key, "--detach-sign", "-o", f"{package}.sig", package])
        run(["repo-add", "--quiet", folder / "fn.db.tar.gz", *packages])
        for name in ("db", "files"):
            (folder / f"fn.{name}").unlink(missing_ok=True)
            (folder / f"fn.{name}.tar.gz").rename(folder / f"fn.{name}")
            run([*case.gpg, *at, "-u", key, "--detach-sign", "-o", folder / f"fn.{name}.sig",
                 folder / f"fn.{name}"])

    release_package = case.host_package("pacman")
    version = case.version
    repo = work / "repo" / arch
    shutil.copytree(dist_repo, repo, symlinks=True)
    old_version = ""
    if case.repository == "old-then-release":
        old_package = case.old_package("pacman")
        old_version = case.old_version
        case.old = case.key("fn's older release (test key) <old@fn.invalid>")
        shutil.rmtree(repo)
        repo.mkdir()
        shutil.copy(old_package, repo)
        signed_repo(repo, case.old)
    elif case.repository == "old-alone":
        case.old = case.key("fn's retired key (test key) <old@fn.invalid>")
        case.found["old"] = case.old
        signed_repo(repo, case.old)
    elif case.repository == "other":
        other = case.key("Another key (test key) <other@fn.invalid>")
        case.found["other"] = other
        signed_repo(repo, other)
    elif case.repository == "expired":
        case.expired = case.key("An expired key (test key) <expired@fn.invalid>",
                                "20200101T000000", "1y")
        signed_repo(repo, case.expired, "20200601T000000")
    elif case.repository.endswith(("-changed", "-grown")):
        # pacman's database is the index its signature covers, and names no other
        case.change_repository(repo / "fn.db", None, repo / release_package)
    elif case.repository != "release":
        fail(f"pacman_repo.py cannot make the repository {case.repository}")
    # The keys pacman trusts, by fingerprint.
    trusted = []
    for key in case.held_keys():
        trusted += case.signers if key == "release" else [key]
    case.says()  # every placeholder found

    # The keyring, in the format pacman reads (pubring.gpg).
    keyring.mkdir(mode=0o700)
    (keyring / "pubring.gpg").touch()
    ownertrust = ""
    own = [case.gpg_tool, "--homedir", keyring, "--batch", "--quiet"]
    for fpr in trusted:
        (work / "key.asc").write_text(run([*case.gpg, "--armor", "--export", fpr]).stdout)
        run([*own, "--import", work / "key.asc"])
        ownertrust += f"{fpr}:6:\n"
    (work / "ownertrust").write_text(ownertrust)
    run([*own, "--import-ownertrust", work / "ownertrust"])

    root = work / "root"
    db = root / "var/lib/pacman"
    for folder in (db, work / "cache", work / "hooks"):
        folder.mkdir(parents=True)
    (work / "pacman.conf").write_text(f"""[options]
RootDir = {root}
DBPath = {db}
CacheDir = {work}/cache
LogFile = {work}/pacman.log
GPGDir = {keyring}
HookDir = {work}/hooks
Architecture = {arch}
SigLevel = Required DatabaseRequired

[fn]
Server = file://{work}/repo/$arch
""")
    pacman = ["env", "LC_ALL=C", unshare, "-n", pacman_tool, "--config", work / "pacman.conf",
              "--noconfirm"]

    done = logged([*pacman, "-Syy", "fn"])
    if case.repository == "old-alone":
        # pacman trusts the retired key while its keyring holds it, and then deletes it as
        # docs/release.md says.
        if done.returncode:
            fail(f"pacman refuses fn signed by a key it holds:\n{done.stdout}")
        run([*pacman, "-R", "fn"])
        run([pacman_key, "--gpgdir", keyring, "--delete", case.old])
        done = logged([*pacman, "-Syy", "fn"])
    if case.outcome == "refuses":
        case.refused("pacman", done, [*pacman, "-Q", "fn"], root)
    if done.returncode:
        fail(f"pacman -Syy fn failed:\n{done.stdout}")
    wanted = old_version or version
    have = run([*pacman, "-Q", "fn"]).stdout
    if have != f"fn {wanted}-1\n":
        fail(f"pacman installed [{have}], not fn {wanted}-1:\n{done.stdout}")
    writes_fn([root / "usr/bin/fn"], PACKAGE)
    if old_version:
        # The release in the old one's place, at the same address.
        shutil.rmtree(repo)
        shutil.copytree(dist_repo, repo, symlinks=True)
        # -yy: the release's files are older than the old ones this test made, which a server's
        # dates would make pacman skip
        done = logged([*pacman, "-Syyu"])
        have = run([*pacman, "-Q", "fn"]).stdout
        if done.returncode or have != f"fn {version}-1\n":
            fail(f"pacman -Syyu left [{have}], not fn {version}-1:\n{done.stdout}")
        writes_fn([root / "usr/bin/fn"], PACKAGE)
    run([*pacman, "-Qkk", "fn"])
    case.says_all(done.stdout)
    run([*pacman, "-R", "fn"])
    stray = left(root, r"var(/lib(/pacman(/.*)?)?)?")
    if stray:
        fail(f"pacman -R fn left {stray}")
    upgraded = f" (upgraded from {old_version})" if old_version else ""
    print(f"-- pacman ({case.name}) installs fn {version}{upgraded}, it writes fn(), and "
          "removes it, leaving nothing")


if __name__ == "__main__":
    case_main(body)
