# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""What the tests of the repositories' clients share (test/apt_repo.py, rpm_repo.py,
pacman_repo.py, each run by with-gnupg.sh): their arguments, gpg in the test's own GnuPG home, a
new test key, the case's row (test/repository-cases.txt), the release's keys and keyring as its
manifest names them, this machine's packages and fn 0.9.0's, the repository changed after
signing, what the client must say, and its refusal; and the checks of an installed package
(a tool or root missing skips the test, fn writes fn(), what a removal leaves).

Every client case is given, from configure (repository-tests.cmake writes them once, in a file
that argparse reads as @FILE): --old (fn 0.9.0's folder, old_release.py's) and --old-version,
--target (this machine's row of the target table), and for each format that row has,
--machine=FORMAT=NAME, --version=FORMAT=VERSION (the release's, as it spells it) and
--old-package=FORMAT=FILE; then, on its command, --dist and --manifest (the release's, or a
copy's), --client, --case and --work."""

import argparse
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path
from typing import NoReturn

from fnrelease import repository_cases
from fnrelease import verify
from fnrelease.tools import fail, main, run, skip


def pairs(values) -> dict[str, str]:
    return dict(value.split("=", 1) for value in values or [])


def arguments(argv=None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(fromfile_prefix_chars="@")
    parser.add_argument("--client", required=True)
    parser.add_argument("--case", required=True)
    parser.add_argument("--dist", type=Path, required=True)
    parser.add_argument("--manifest", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--old", type=Path)
    parser.add_argument("--old-version")
    parser.add_argument("--target", default="")
    for name in ("machine", "version", "old-package"):
        parser.add_argument(f"--{name}", action="append", metavar="FORMAT=VALUE")
    parser.add_argument("--mirror", help="the Debian archive to make a root from")
    args = parser.parse_args(argv)
    for name in ("machine", "version", "old_package"):
        setattr(args, name, pairs(getattr(args, name)))
    return args


# ---- The checks of an installed package ------------------------------------------------------
def tool(program: str, package: str) -> str:
    """PROGRAM's path, or the test is skipped for the Debian PACKAGE."""
    found = shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    if not found:
        skip(f"needs {program} (Debian: {package})")
    return found


def need_root() -> None:
    """What follows needs root, as a package manager does to install."""
    if os.geteuid() != 0:
        skip("needs root, to install a package")


def writes_fn(command, package: str) -> None:
    """COMMAND, fn as PACKAGE installed it, writes exactly fn(), nothing to standard error, and
    exits 0."""
    done = subprocess.run([str(part) for part in command], capture_output=True)
    if done.stdout != b"fn()" or done.stderr or done.returncode:
        fail(f"fn from {package} does not write fn(): standard output [{done.stdout.hex()}], "
             f"want [666e2829]\nstandard error: [{done.stderr.decode(errors='replace')}]\n"
             f"exit status: {done.returncode}")
    print(f"-- fn from {package} writes fn()")


def left(root: Path, kept: str) -> list[str]:
    """What is under ROOT but its package manager's own files (KEPT, a regular expression on the
    path in ROOT): what a removal left. Links are not followed."""
    stray = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.relpath(os.path.join(folder, name), root)
            if not re.fullmatch(kept, path) and (not os.path.isdir(root / path) or "fn" in path):
                stray.append(path)
    return sorted(stray)


def open_path(path: Path) -> Path:
    """A link to PATH in /tmp, named for PATH: a path that is the same in a Debian root
    bind-mounting PATH there (piuparts' --bindmount keeps the host's path), and that the root's
    users, apt's _apt among them, can enter, through no folder but /tmp, which is everyone's
    there as here; whatever folder PATH is in (root's home, 0700 in the root too)."""
    link = Path("/tmp") / f"fn-link-{hashlib.sha256(str(path).encode()).hexdigest()[:16]}"
    # Made aside and renamed over: two builds at once may make the same link.
    aside = link.with_name(f"{link.name}.{os.getpid()}")
    aside.unlink(missing_ok=True)
    aside.symlink_to(path)
    aside.rename(link)
    return link


# ---- A client's case ---------------------------------------------------------------------------
class Case:
    """The case of a client, as its script runs it; found, what the row's @placeholders@ stand
    for."""

    def __init__(self, args: argparse.Namespace, row: bool):
        self.args = args
        self.client, self.name = args.client, args.case
        self.dist, self.work = args.dist, args.work
        self.row = repository_cases.case(self.client, self.name) if row else None
        self.repository = self.row.repository if self.row else ""
        self.keys = self.row.keys if self.row else ""
        self.outcome = self.row.outcome if self.row else ""
        home = os.environ.get("FN_TEST_GNUPGHOME", "")
        if not os.path.isdir(home):
            fail("Run by with-gnupg.sh, which makes the GnuPG home for the test's keys")
        self.home = Path(home)
        self.gpg_tool = tool("gpg", "gpg")
        self.gpg = [self.gpg_tool, "--homedir", self.home, "--batch", "--quiet"]
        self.gpg_homes: list[Path] = []  # the script's own, whose agents stop too
        if not args.manifest.exists():
            fail(f"No manifest {args.manifest}: the release's build writes it")
        self.manifest = json.loads(args.manifest.read_text())
        self.found: dict[str, str] = {}

    def stop_agents(self) -> None:
        """Agents that gpg started, in the home, in the script's gpg_homes and in a client's root
        (dnf's pubring), are stopped however the test ends."""
        # not through the links of a root, which lead into this machine's
        pubrings = [Path(folder) / "pubring" for folder, dirs, _ in os.walk(self.work)
                    if "pubring" in dirs]
        for folder in [self.home, *self.gpg_homes, *pubrings]:
            if folder.is_dir():
                subprocess.run(["gpgconf", "--homedir", folder, "--kill", "all"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def artifacts(self, format: str) -> list[dict]:
        return [a for a in self.manifest["artifacts"] if a["format"] == format]

    def key(self, uid: str, faked: str | None = None, expires: str = "never") -> str:
        """The fingerprint of a new test key; each script exports it as its client reads keys."""
        at = ["--faked-system-time", faked] if faked else []
        run([*self.gpg, *at, "--passphrase", "", "--quick-gen-key", uid, "rsa3072", "sign",
             expires])
        listed = run([*self.gpg, "--with-colons", "--list-keys", uid]).stdout
        return re.search(r"^fpr:+([0-9A-F]+):", listed, re.M).group(1)

    def release_keys(self, format: str, signature: str) -> None:
        """signers, the release's keys as its manifest names them, keyring_pgp and keyring_asc its
        keyring's files, first and second the first and the last; machine, this machine's name
        in FORMAT. SIGNATURE, the repository's, a path in the release with {machine} standing
        for machine, must be there and hold a valid signature by each key. The test is skipped
        where the manifest says the release is unsigned, where the release has no package of
        FORMAT for this machine, and in a rotation case where the manifest names one key."""
        self.signers = list(self.manifest.get("signing_keys") or [])
        if not self.signers:
            skip("the release is unsigned, as its manifest says")
        keyrings = [a["file"] for a in self.artifacts("keyring")]
        pgp = [name for name in keyrings if name.endswith(".pgp")]
        asc = [name for name in keyrings if name.endswith(".asc")]
        if not pgp or not asc:
            fail(f"The release is signed by {self.signers}, as its manifest says, but the "
                 "manifest names no keyring (.pgp and .asc)")
        self.keyring_pgp, self.keyring_asc = pgp[-1], asc[-1]
        self.first, self.second = self.signers[0], self.signers[-1]
        self.found.update(first=self.first, second=self.second)
        self.host = self.args.target
        self.machine = self.args.machine.get(format, "-")
        if not self.host or self.machine == "-":
            skip(f"the release has no {format} package for this machine")
        signed = self.dist / signature.replace("{machine}", self.machine)
        if not signed.exists():
            fail(f"The release is signed by {self.signers}, as its manifest says, but has no "
                 f"{signed}")
        run([*self.gpg, "--import", self.dist / self.keyring_asc])
        wrong = verify.lacking(self.signers, self.dist / self.keyring_pgp, signed,
                               verify.signed_data(signed))
        if wrong:
            fail(f"{wrong}: the release's keys, as its manifest names them")
        if len(self.signers) < 2 and self.keys in ("first", "second"):
            skip("the release is signed by one key: no rotation to follow")

    def host_package(self, format: str) -> str:
        """The release's package of FORMAT for this machine, as the manifest names it; version
        is the release's version as FORMAT spells it."""
        for artifact in self.artifacts(format):
            if artifact["target"] == self.host:
                self.version = self.args.version[format]
                self.found["version"] = self.version
                return artifact["file"]
        fail(f"The manifest names no {format} package for {self.host}")

    def old_package(self, format: str) -> Path:
        """fn 0.9.0's package of FORMAT for this machine, in --old (old_release.py)."""
        name = self.args.old_package.get(format)
        if not name or not self.args.old or not (self.args.old / name).exists():
            fail(f"No fn {self.args.old_version} in {self.args.old}: old_release.py makes it")
        self.old_version = self.args.old_version
        self.found["old_version"] = self.old_version
        return self.args.old / name

    def change_repository(self, signed_index: Path, index: str | None, package: Path) -> None:
        """The client's copy changed after signing, as the row's repository (KIND-HOW) says: KIND
        is which file, signed-index, index (a glob: each form of it; none where the client has
        none) or package; HOW "changed", its middle byte other, its size kept, or "grown", a byte
        longer. A client that checks a size before a checksum says another thing for each."""
        match = re.fullmatch(r"(signed-index|index|package)-(changed|grown)", self.repository)
        files = []
        if match and match.group(1) == "signed-index":
            files = [signed_index]
        elif match and match.group(1) == "package":
            files = [package]
        elif match and index:
            files = [Path(path) for path in sorted(glob.glob(index))]
        if not files:
            fail(f"{self.client} has no file to change for {self.repository}")
        for file in files:
            with open(file, "r+b") as f:
                if match.group(2) == "grown":
                    f.seek(0, os.SEEK_END)
                    f.write(b"\n")
                    continue
                at = file.stat().st_size // 2
                f.seek(at)
                byte = f.read(1)
                f.seek(at)
                f.write(b"B" if byte == b"A" else b"A")

    def held_keys(self) -> list[str]:
        """The keys the row's keys column has the client hold: "release" for the release's
        keyring as published, or the fingerprint of the test's key of that name (old, first,
        second, expired), which the script has made or found; one it has not fails."""
        held = []
        for name in self.keys.split("+"):
            if name == "release":
                held.append("release")
            elif name in ("old", "first", "second", "expired") and getattr(self, name, None):
                held.append(getattr(self, name))
            else:
                fail(f"{self.client} has no key {name} for {self.name}")
        return held

    def says(self) -> list[str]:
        """The row's says, its @placeholders@ replaced by what the test found; one the test has
        not found fails, rather than match anything."""
        phrases = []
        for phrase in self.row.says:
            for name in re.findall(r"@([a-z_]+)@", phrase):
                if not self.found.get(name):
                    fail(f"The row of {self.client} {self.name} names @{name}@, which this case "
                         "does not find")
            phrases.append(re.sub(r"@([a-z_]+)@", lambda m: re.escape(self.found[m.group(1)]),
                                  phrase))
        return phrases

    def says_all(self, log: str) -> str:
        """LOG holds every regular expression of the row's says; what it gives is the lines that
        match them."""
        said = []
        for phrase in self.says():
            line = re.search(f"[^\n]*{phrase}[^\n]*", log)
            if not line:
                fail(f"{self.client} ({self.name}) does not say [{phrase}]:\n{log}")
            said.append(line.group(0))
        return " / ".join(said)

    def refused(self, who: str, done: subprocess.CompletedProcess, query, root: Path) -> NoReturn:
        """WHO, which ended as DONE, installed nothing (QUERY, which asks for fn, fails, and root
        has no usr/bin/fn) and said what the row says; then the test ends, showing it."""
        log = done.stdout
        asked = subprocess.run([str(part) for part in query], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        if done.returncode == 0 or asked.returncode == 0 or (root / "usr/bin/fn").exists():
            fail(f"{who} installs fn from a repository it should refuse:\n{log}\n{asked.stdout}")
        said = self.says_all(log)
        print(f"-- {who} refuses ({self.name}), installing nothing: {said}")
        sys.exit(0)


def logged(command, **kwargs) -> subprocess.CompletedProcess:
    """COMMAND run, what it wrote to either stream in its stdout, however it ends."""
    return subprocess.run([str(part) for part in command], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kwargs)


def case_main(body, row=lambda args: True) -> NoReturn:
    """Runs BODY(CASE) on the case the arguments name (a row of the table, where ROW(ARGUMENTS)),
    the agents stopped however it ends."""
    def whole():
        args = arguments()
        case = Case(args, row(args))
        try:
            return body(case)
        finally:
            case.stop_agents()
    main(whole)
