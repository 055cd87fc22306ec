#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's apt repository as users of Debian 11 (bullseye) and 13 (trixie) meet it: apt in
a minimal root of SUITE unpacked into WORK from the tarball that fnrelease/debian_root.py keeps
in the user's cache, run as root in a chroot without the network, the repository copied into the
root and named by file:///srv/fn/apt; or piuparts' install, upgrade and purge test, from the
tarball itself. CLIENT (apt_SUITE or piuparts_SUITE) and CASE are a row of
test/repository-cases.txt, whose repository and keys are made here:
  install (release, release)      the key and fn.sources put where the README says, apt-get
                                  update, apt-get install fn and the keyring, fn writes fn(),
                                  and apt-get purge leaves none of their files
  release, first or second        a client that holds only one of the release's keys
  release, old-keyring            the keyring's package 0.9.0 with only the first key, then
                                  apt-get upgrade brings the release's keyring with all
  old-then-release                fn 0.9.0 (--old, from old_release.py), served from a
                                  repository that apt-ftparchive indexes and the test signs with
                                  a key of its own, then the release uploaded in its place:
                                  apt-get upgrade brings it
  old-alone, release+old          a key of the test's own trusted beside the release's, which
                                  signs alone: installed; then the keyring as published in its
                                  place, and the lists gone: refused
  other, expired, old-alone,      refused: apt-get update fails (with --error-on=any) where the
  signed-index-*, index-*,        index itself is not as signed, apt-get install for all,
  package-*                       installing nothing
CTest runs it, through with-gnupg.sh (FN_TEST_GNUPGHOME, the home of the test's own keys):
    apt_repo.py @clients.args --dist=build/dist --manifest=release.json
                --client=apt_SUITE|piuparts_SUITE --case=... --work=...
(fnrelease/repo_client.py names the arguments). Skipped without root, or where the root is
missing and cannot be made (no mmdebstrap, or Debian's archive out of reach), or where the
manifest says the release is unsigned."""

import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.debian_root import debian_root  # noqa: E402
from fnrelease.repo_client import Case, case_main, need_root, open_path, tool, writes_fn  # noqa: E402
from fnrelease.tools import fail, run  # noqa: E402

# The conffile fn.sources the test points at its copy would otherwise stop dpkg for a question.
APT_GET = ["apt-get", "-y", "-o", "Dpkg::Options::=--force-confdef",
           "-o", "Dpkg::Options::=--force-confold"]
SOURCES = re.compile(r"\nURIs: [^\n]+\n")


class Apt:
    def __init__(self, case: Case, suite: str):
        self.case, self.suite = case, suite
        self.work = case.work
        self.root: Path | None = None
        self.chroot = tool("chroot", "coreutils")
        self.unshare = tool("unshare", "util-linux")

    def in_root(self, *command) -> subprocess.CompletedProcess:
        """COMMAND run in the root, with nothing of this machine's environment, no network and
        nothing to read; WORK/apt.log gathers what every command wrote."""
        done = subprocess.run([self.unshare, "-n", self.chroot, str(self.root), "env", "-i",
                               "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", "HOME=/root",
                               "DEBIAN_FRONTEND=noninteractive", *command],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        with open(self.work / "apt.log", "a") as log:  # what the row says is looked for here
            log.write(done.stdout)
        return done

    def must(self, *command) -> str:
        done = self.in_root(*command)
        if done.returncode:
            fail(f"in {self.suite}, {' '.join(command)} fails:\n{done.stdout}")
        return done.stdout

    def serve(self, folder: Path) -> None:
        """FOLDER, an apt repository, is what /srv/fn/apt now holds, as after an upload."""
        shutil.rmtree(self.root / "srv/fn", ignore_errors=True)
        (self.root / "srv/fn").mkdir(parents=True)
        shutil.copytree(folder, self.root / "srv/fn/apt", symlinks=True)

    def client(self, *keyring: Path) -> None:
        """The key and the source installed as the README says, the key being the files KEYRING,
        one after the other, and the source the release's fn.sources, which must name the
        repository, pointed at the copy."""
        with open(f"{self.root}{self.installed_key}", "wb") as out:
            for part in keyring:
                out.write(part.read_bytes())
        sources = (self.case.dist / "fn.sources").read_text()
        expected = (r"Types: deb\nURIs: [^\n]+/apt\nSuites: stable\nComponents: main\n"
                    f"Signed-By: {re.escape(self.installed_key)}\n")
        if not re.fullmatch(expected, sources):
            fail(f"fn.sources should match {expected}, and is\n{sources}")
        (self.root / "etc/apt/sources.list.d/fn.sources").write_text(
            SOURCES.sub("\nURIs: file:///srv/fn/apt\n", sources))

    def status(self, package: str) -> str:
        """The package's version where it is installed, else empty."""
        said = self.in_root("dpkg-query", "-W", "-f=${Status}|${Version}", package).stdout
        match = re.fullmatch(r"install ok installed\|(.+)", said)
        return match.group(1) if match else ""

    def expect_version(self, package: str, want: str) -> None:
        have = self.status(package)
        if have != want:
            fail(f"in {self.suite}, {package} should be {want} and is [{have}]")

    def runs(self) -> None:
        """The installed fn writes exactly fn()."""
        writes_fn([self.chroot, self.root, "/usr/bin/fn"],
                  f"fn {self.case.version} in {self.suite}")

    def sign(self, folder: Path, fpr: str, at: str | None = None) -> None:
        """FOLDER's Release signed anew, as InRelease and Release.gpg, by the test's key FPR, as
        at AT where given."""
        faked = ["--faked-system-time", at] if at else []
        stable = folder / "dists/stable"
        (stable / "InRelease").unlink(missing_ok=True)
        (stable / "Release.gpg").unlink(missing_ok=True)
        gpg = [*self.case.gpg, *faked, "--local-user", f"{fpr}!", "--digest-algo", "SHA512"]
        run([*gpg, "--clearsign", "-o", stable / "InRelease", stable / "Release"])
        run([*gpg, "--armor", "--detach-sign", "-o", stable / "Release.gpg", stable / "Release"])

    def release_key(self, n: int) -> Path:
        """WORK/key-N.pgp, the release's key N (from 1) alone."""
        run([*self.case.gpg, "--import", self.case.dist / self.case.keyring_pgp])
        out = self.work / f"key-{n}.pgp"
        run([*self.case.gpg, "--output", out, "--export", self.case.signers[n - 1]])
        return out

    def repack(self, deb: Path, version: str, edit) -> Path:
        """DEB (the keyring package) made again as VERSION, in WORK/old, after EDIT(FOLDER) has
        changed the unpacked files."""
        name = re.sub(r"_[^_]+_([^_]+)$", rf"_{version}_\1", deb.name)
        tree = self.work / "old" / f"{name}.tree"
        shutil.rmtree(tree, ignore_errors=True)
        tree.parent.mkdir(parents=True, exist_ok=True)
        run([self.dpkg_deb, "-R", deb, tree])
        control = tree / "DEBIAN/control"
        control.write_text(re.sub(r"\nVersion: [^\n]+", f"\nVersion: {version}",
                                  control.read_text()))
        edit(tree)
        out = self.work / "old" / name
        run([self.dpkg_deb, "-Zxz", "--root-owner-group", "-b", tree, out])
        return out

    def old_repository(self, folder: Path, fpr: str, *debs: Path) -> None:
        """FOLDER, a repository of the DEBs in the release's layout, its index and Release
        written by apt-ftparchive, as the release's Release is, and signed by FPR."""
        for deb in debs:
            package = deb.name.split("_")[0]
            pool = folder / "pool/main" / package[0] / package
            pool.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(deb, pool / deb.name)

        def ftparchive(file: str, *arguments) -> None:
            done = run([self.apt_ftparchive, *arguments], cwd=folder)
            (folder / file).write_text(done.stdout)
        binary = f"dists/stable/main/binary-{self.arch}"
        (folder / binary).mkdir(parents=True)
        ftparchive(f"{binary}/Packages", "packages", "pool")
        fields = []
        for field in ("Origin=fn", "Label=fn", "Suite=stable", "Codename=stable",
                      f"Architectures={self.arch}", "Components=main"):
            fields += ["-o", f"APT::FTPArchive::Release::{field}"]
        ftparchive("Release", *fields, "release", "dists/stable")  # not in what it reads
        (folder / "Release").rename(folder / "dists/stable/Release")
        self.sign(folder, fpr)

    def refused(self, what: str) -> None:
        """apt-get install fn refuses, as apt-get update does where the index itself is not as
        signed, saying what the row says, and installs nothing."""
        updated = self.in_root(*self.update)
        installed = self.in_root(*APT_GET, "install", "fn")
        said = updated.stdout + installed.stdout
        says = self.case.says()
        missing = [phrase for phrase in says if not re.search(phrase, said)]
        if (re.fullmatch(r"other|expired|old-alone|(signed-)?index-.*", self.case.repository)
                and not updated.returncode):
            missing.append("(apt-get update failing)")
        if not installed.returncode or missing:
            fail(f"in {self.suite}, apt should refuse {what}, but did not say {missing}; it said "
                 f"(exit {updated.returncode}, {installed.returncode}):\n{said}")
        fn = self.status("fn")
        if fn or (self.root / "usr/bin/fn").exists():
            fail(f"in {self.suite}, apt installed fn {fn} from {what}")
        lines = dict.fromkeys(re.findall(f"[^\n]*(?:{'|'.join(says)})[^\n]*", said))
        print(f"-- apt in {self.suite} refuses {what}:\n  " + "\n  ".join(lines))


def body(case: Case) -> None:
    match = re.fullmatch(r"(apt|piuparts)_(.+)", case.client)
    if not match:
        fail(f"apt_repo.py runs the clients apt_SUITE and piuparts_SUITE, not {case.client}")
    piuparts = match.group(1) == "piuparts"
    apt = Apt(case, match.group(2))
    suite = apt.suite
    apt.dpkg_deb = tool("dpkg-deb", "dpkg")
    apt.apt_ftparchive = tool("apt-ftparchive", "apt-utils")
    piuparts_tool = tool("piuparts", "piuparts") if piuparts else None
    need_root()

    dist = case.dist
    case.release_keys("deb", "apt/dists/stable/InRelease")
    keys_held = case.keys
    keys = case.signers  # in the keyring's order: the first is the one being retired
    apt.arch = case.machine  # the root's, which mmdebstrap made for this machine
    work = case.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if piuparts:
        root = debian_root(suite, mirror=case.args.mirror)
    else:
        root = debian_root(suite, unpack=work / "root", mirror=case.args.mirror)
        apt.root = root.folder

    # Only the test's repositories are sources; a failed update exits 0 where earlier lists are
    # good, unless told otherwise (apt 2.1.16 and later).
    if not piuparts:
        (apt.root / "etc/apt/sources.list").write_text("")
        for source in (apt.root / "etc/apt/sources.list.d").glob("*"):
            source.unlink()
        apt.update = ["apt-get", "update"]
        if apt.in_root("apt-get", "update", "--error-on=any").returncode == 0:
            apt.update.append("--error-on=any")

    deb = case.host_package("deb")
    version = case.version
    # the package's and the keyring's paths in the repository, and the keyring's name, as the
    # manifest names them
    in_apt = [a["file"] for a in case.artifacts("repository") if a["file"].startswith("apt/")]
    debs = [dist / f for f in in_apt if f.endswith(f"/{deb}")]
    keyring_package = Path(case.keyring_pgp).stem
    keyring_debs = [dist / f for f in in_apt
                    if re.search(f"/{re.escape(keyring_package)}_[^/]*[.]deb$", f)]
    if not debs or not keyring_debs:
        fail(f"The manifest names no {deb} or {keyring_package} package in apt/")
    debs, keyring_deb = debs[0], keyring_debs[-1]
    for file in (debs, keyring_deb):
        if not file.exists():
            fail(f"The repository lacks [{file}], which the manifest names")
    apt.installed_key = f"/usr/share/keyrings/{keyring_package}.pgp"  # where fn.sources says
    old_version = case.args.old_version
    case.found["old_version"] = old_version

    repo = work / "repo"
    shutil.copytree(dist / "apt", repo, symlinks=True)
    pgp = dist / case.keyring_pgp

    # The repository the client is served.
    old = expired = None
    if case.repository == "old-then-release":
        old = case.key("fn old-release <old-release@fn.invalid>")
        run([*case.gpg, "--output", work / "old-release.pgp", "--export", old])
        apt.old_repository(work / "old/apt", old, case.old_package("deb"))
    elif case.repository == "old-alone":
        old = case.key("fn retired <retired@fn.invalid>")
        case.found.update(old=old, old_id=old[24:40])
        run([*case.gpg, "--output", work / "old-release.pgp", "--export", old])
        apt.sign(repo, old)
    elif case.repository == "other":
        apt.sign(repo, case.key("fn other <other@fn.invalid>"))
    elif case.repository == "expired":
        # Made in 2020, signing in 2022, and then given a self-signature dated 2020 that has it
        # expire in 2021: the repository's signature is one by a key that had expired. (gpg signs
        # with no key that has expired; sqv takes a signature made before its key expired.)
        expired = case.key("fn expired <expired@fn.invalid>", "20200101T000000", "never")
        apt.sign(repo, expired, "20220101T000000")
        run([*case.gpg, "--faked-system-time", "20200601T000000", "--quick-set-expire", expired,
             "1y"])
        run([*case.gpg, "--output", work / "expired.pgp", "--export", expired])
    elif re.search("-(changed|grown)$", case.repository):
        case.change_repository(repo / "dists/stable/InRelease",
                               f"{repo}/dists/stable/main/binary-{apt.arch}/Packages*",
                               repo / debs.relative_to(dist / "apt"))
    elif case.repository != "release":
        fail(f"apt_repo.py cannot make the repository {case.repository}")
    case.says()  # every placeholder found

    # The keys the client holds, and fn.sources, as the README has them; or the older keyring
    # package, which brings both. piuparts is given the release's keyring and the old one's with
    # the repositories it adds.
    n = 0
    if piuparts:
        if keys_held != "release+old":
            fail("piuparts' test holds the release's keys and the old one's")
    elif keys_held == "release":
        apt.client(pgp)
    elif keys_held == "release+old" and old:
        apt.client(pgp, work / "old-release.pgp")
    elif keys_held in ("first", "second"):
        n = 1 if keys_held == "first" else len(keys)
        apt.client(apt.release_key(n))
    elif keys_held == "expired" and expired:
        apt.client(work / "expired.pgp")
    elif keys_held == "old-keyring":
        first = apt.release_key(1)

        def edit(tree: Path) -> None:
            shutil.copyfile(first, f"{tree}{apt.installed_key}")
            sources = tree / "etc/apt/sources.list.d/fn.sources"
            sources.write_text(SOURCES.sub("\nURIs: file:///srv/fn/apt\n", sources.read_text()))
        old_keyring = apt.repack(keyring_deb, old_version, edit)
        shutil.copyfile(old_keyring, apt.root / f"tmp/{keyring_package}.deb")
        apt.must("dpkg", "-i", f"/tmp/{keyring_package}.deb")
        (apt.root / f"tmp/{keyring_package}.deb").unlink()
    else:
        fail(f"apt_repo.py has no keys {keys_held} for {case.repository}")

    if piuparts:
        if case.repository != "old-then-release" or case.outcome != "installs":
            fail("piuparts' test installs and upgrades from an older release")
        # The older release is mounted into piuparts' root at the path it has here: the link in
        # /tmp, which apt's own user can enter there, wherever WORK is (under root's home, 0700
        # in the root too, it could not), and which the source's line can name. Readable by that
        # user.
        shutil.copyfile(work / "old-release.pgp", work / "old/old-release.pgp")
        run(["chmod", "-R", "a+rX", work / "old"])
        link = open_path(work / "old")
        start = time.monotonic()
        try:
            done = subprocess.run(
                [piuparts_tool, "-d", suite, "-m", root.mirror, "-b", root.tarball, "-t", work,
                 "-l", work / "piuparts.log", "--bindmount", link, "--extra-repo",
                 f"deb [signed-by={link}/old-release.pgp] file://{link}/apt stable main", debs],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        finally:
            link.unlink()
        took = time.monotonic() - start
        # The upgrade test is one piuparts skips where the repository has no fn.
        log = (work / "piuparts.log").read_text(errors="replace")
        with open(work / "apt.log", "a") as out:
            out.write(log)
        if done.returncode:
            fail(f"piuparts fails (see {work}/piuparts.log):\n{log}")
        done = (f"piuparts passes fn {version}, installed, upgraded from {old_version} and "
                f"purged, in {took:.0f} s")
    elif case.outcome == "refuses":
        apt.serve(repo)
        if case.repository == "old-alone":
            # apt trusts the retired key while its keyring holds it; the keyring as published,
            # which the keyring package's upgrade installs, does not. (apt would keep the lists
            # it had, and install from them: they go, as a client new to the repository has
            # none.)
            apt.must(*apt.update)
            apt.must(*APT_GET, "install", "fn")
            apt.must(*APT_GET, "purge", "fn")
            apt.client(pgp)
            for listed in (apt.root / "var/lib/apt/lists").glob("*"):
                if listed.is_dir() and not listed.is_symlink():
                    shutil.rmtree(listed)
                else:
                    listed.unlink()
        apt.refused(f"the repository {case.repository}, holding the keys {keys_held}")
        done = ""
    elif case.repository == "old-then-release":
        apt.serve(work / "old/apt")
        apt.must(*apt.update)
        apt.must(*APT_GET, "install", "fn")
        apt.expect_version("fn", old_version)
        apt.serve(repo)
        apt.must(*apt.update)
        apt.must(*APT_GET, "upgrade")
        apt.expect_version("fn", version)
        apt.runs()
        done = f"in {suite}, apt-get upgrade takes fn from {old_version} to {version}"
    elif keys_held == "old-keyring":
        apt.serve(repo)
        apt.must(*apt.update)
        apt.must(*APT_GET, "upgrade")
        apt.expect_version(keyring_package, version)
        have = Path(f"{apt.root}{apt.installed_key}").read_bytes()
        have_sources = (apt.root / "etc/apt/sources.list.d/fn.sources").read_bytes()
        if have != pgp.read_bytes() or have_sources != (dist / "fn.sources").read_bytes():
            fail(f"in {suite}, the upgraded {keyring_package} should hold {case.keyring_pgp} "
                 "and fn.sources as the release has them")
        done = (f"in {suite}, apt-get upgrade brings {keyring_package} {version}, with the "
                f"keys {keys}")
    elif keys_held == "release":
        apt.serve(repo)
        apt.must(*apt.update)
        apt.must(*APT_GET, "install", "fn", keyring_package)
        apt.expect_version("fn", version)
        apt.expect_version(keyring_package, version)
        apt.runs()
        if Path(f"{apt.root}{apt.installed_key}").read_bytes() != pgp.read_bytes():
            fail(f"{keyring_package} installs another key than {case.keyring_pgp}")
        paths = apt.must("dpkg", "-L", "fn", keyring_package).splitlines()
        apt.must(*APT_GET, "purge", "fn", keyring_package)
        stray = [path for path in paths if path  # the folders others share, such as /usr/bin, stay
                 and os.path.lexists(f"{apt.root}{path}")
                 and (not os.path.isdir(f"{apt.root}{path}")
                      or re.search(f"/(fn|{re.escape(keyring_package)})", path))]
        fn, keyring = apt.status("fn"), apt.status(keyring_package)
        if stray or fn or keyring:
            fail(f"in {suite}, apt-get purge left {stray}, fn [{fn}] and {keyring_package} "
                 f"[{keyring}] installed")
        done = f"in {suite}, fn {version} installs from the repository, runs, and is purged"
    else:
        apt.serve(repo)
        apt.must(*apt.update)
        apt.must(*APT_GET, "install", "fn")
        apt.expect_version("fn", version)
        apt.runs()
        done = (f"in {suite}, a client that holds only the release's key {n} updates and "
                "installs fn")
    if case.outcome == "installs":
        said = case.says_all((work / "apt.log").read_text(errors="replace"))
        print(f"-- {done}: {said}")
    if apt.root:
        shutil.rmtree(apt.root)


if __name__ == "__main__":
    case_main(body)
