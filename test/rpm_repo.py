#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's rpm repository as dnf (--installroot) and zypper (--root) users meet it: the
release's fn.repo, its baseurl pointed at a copy of DIST/rpm over file://, the key imported as the
README says (rpm --import of the keyring's .asc), each client with a configuration of the test's
own, in an empty root, with no network (unshare -n): nothing can fetch a key. The clients are
this machine's, or with CLIENT dnf_SUITE, zypper_SUITE or rpm_SUITE those of a Debian root of
SUITE (fnrelease/debian_root.py, with rpm, dnf and zypper), unpacked into WORK and run there by
chroot, where WORK and DIST are bound at their own paths: a path means the same files to the
client and to the test.
    with-gnupg.sh rpm_repo.py @clients.args --dist=build/dist --manifest=release.json
                              --client=dnf|zypper|dnf_SUITE|zypper_SUITE --case=... --work=...
    with-gnupg.sh rpm_repo.py @clients.args --dist=... --manifest=...
                              --client=rpm|rpm_SUITE --case=signatures --work=...
CASE, with CLIENT a row of test/repository-cases.txt: what the repository is, which keys the
client holds, and what the client must do and say. The packages are this machine's (the target
table's row for it); --old holds fn 0.9.0's (old_release.py). The test's own keys (an older
release's, another, an expired one) are made in FN_TEST_GNUPGHOME. Skipped without the client or
root, or the Debian root (mmdebstrap, Debian's archive), or where the manifest says the release
is unsigned."""

import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.debian_root import debian_root  # noqa: E402
from fnrelease.repo_client import (Case, case_main, left, logged, need_root, tool,  # noqa: E402
                                   writes_fn)
from fnrelease.tools import fail, run, skip  # noqa: E402

PACKAGE = "fn from the repository"
# Binds WORK and DIST in the root at their own paths, then runs the command there.
IN_ROOT = """root=$1 work=$2 dist=$3 && shift 3 &&
mount --bind "$work" "$root$work" && mount --bind "$dist" "$root$dist" &&
exec chroot "$root" /usr/bin/env PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
"""
STUB = """Name: test-root
Version: 1
Release: 1
Summary: The installed system of an empty root
License: MIT
BuildArch: noarch
%description
Keeps the rpm database of a test's root from being empty.
%files
"""


def signatures(case: Case, rpm) -> None:
    """Every .rpm of the release, here and beside the other files, passes rpm -K with the keyring
    imported into a database of its own; without it, or changed, it does not."""
    rpms = []
    for artifact in case.artifacts("rpm"):
        rpms += [case.dist / artifact["file"], case.dist / "rpm" / artifact["file"]]
    if not rpms:
        fail("The manifest names no .rpm")
    db = ["--dbpath", case.work / "rpmdb"]
    run([*rpm, *db, "--initdb"])
    for path in rpms:
        out = logged([*rpm, *db, "-K", path]).stdout
        if not out.endswith(": digests SIGNATURES NOT OK\n"):
            fail(f"rpm -K without the key does not refuse {path}:\n{out}")
    run([*rpm, *db, "--import", case.dist / case.keyring_asc])
    for path in rpms:
        out = run([*rpm, *db, "-K", path], stderr=subprocess.STDOUT).stdout
        if not out.endswith(": digests signatures OK\n"):
            fail(f"rpm -K does not pass {path}:\n{out}")
        # the signature is the last key's (rpm keeps one)
        out = run([*rpm, *db, "-Kv", path], stderr=subprocess.STDOUT).stdout
        if not re.search(f"Header V4 [^\n]*Signature, key ID {case.second.lower()[32:40]}: OK",
                         out):
            fail(f"{path} is not signed by the release's last key, {case.second}:\n{out}")
    changed = case.work / "changed.rpm"
    shutil.copyfile(rpms[0], changed)
    with open(changed, "ab") as f:
        f.write(b"x")
    done = logged([*rpm, *db, "-K", changed])
    if done.returncode == 0 or "NOT OK" not in done.stdout:
        fail(f"rpm -K passes a changed copy of {rpms[0]}:\n{done.stdout}")
    said = run([*rpm, "--version"]).stdout.strip()
    print(f"-- rpm -K ({said}) passes the {len(rpms)} .rpm files of the release with its "
          f"keyring, signed by {case.second}, and refuses them without it, or changed")


def body(case: Case) -> None:
    work, dist = case.work, case.dist
    shutil.rmtree(work, ignore_errors=True)
    (work / "home").mkdir(parents=True)
    (work / "tmp").mkdir()
    program, _, suite = case.client.partition("_")  # dnf, zypper or rpm
    if program not in ("dnf", "zypper", "rpm"):
        fail(f"rpm_repo.py runs dnf, zypper and rpm, not {case.client}")
    case.release_keys("rpm", "rpm/repodata/repomd.xml.asc")
    second = case.second
    case.found.update(second_id=second[24:40],  # as zypper shows it
                      second_short=second[32:40],  # as dnf does
                      # as zypper offers it
                      second_spaced=" ".join(re.findall("........", second)))

    # The clients: this machine's, or the Debian root's, each a command that runs it there (as
    # root, with no network), WORK and DIST bound in the root at their own paths.
    inside = Path("/")  # where the clients' own files are: the Debian root, or this machine's /
    tools = {}
    if suite:
        tool("chroot", "coreutils")
        unshare = tool("unshare", "util-linux")
        tool("mount", "mount")
        need_root()
        inside = debian_root(suite, unpack=work / "debian", packages=("rpm", "dnf", "zypper"),
                             mirror=case.args.mirror).folder
        for bound in (work, dist):
            Path(f"{inside}{bound}").mkdir(parents=True, exist_ok=True)
        in_root = [unshare, "-n", "-m", "sh", "-c", IN_ROOT, "sh", inside, work, dist]
        for name in ("rpm", "rpmbuild", "dnf", "zypper"):
            if not (inside / "usr/bin" / name).exists():
                fail(f"Debian {suite}'s root has no /usr/bin/{name}")
            tools[name] = [*in_root, f"/usr/bin/{name}"]

    if program == "rpm":
        signatures(case, tools.get("rpm") or [tool("rpm", "rpm")])
        return
    if not suite:
        tools[program] = [tool(program, program)]
        tools["rpm"] = [tool("rpm", "rpm")]
        tools["rpmbuild"] = [tool("rpmbuild", "rpm")]
    unshare = tool("unshare", "util-linux")
    need_root()
    release_rpm = case.host_package("rpm")
    version = case.version
    rpmsign = shutil.which("rpmsign")
    createrepo = shutil.which("createrepo_c")
    if (case.repository in ("old-then-release", "other", "expired", "old-alone")
            and not (rpmsign and createrepo)):
        skip("needs rpmsign and createrepo_c (Debian: rpm, createrepo-c)")

    def signed_repo(folder: Path, key: str, faked: str | None = None) -> None:
        """Every .rpm of FOLDER signed by KEY alone, the repository's metadata made and its
        repomd.xml signed by KEY (at that time)."""
        at = ["--faked-system-time", faked] if faked else []
        at_rpm = (["--define", f"_gpg_sign_cmd_extra_args --faked-system-time {faked}"]
                  if faked else [])
        shutil.rmtree(folder / "repodata", ignore_errors=True)
        # Debian's rpm calls gpg gpg2, which Debian does not have.
        run([rpmsign, "--define", f"__gpg {case.gpg_tool}", "--define", f"_gpg_path {case.home}",
             "--define", f"_gpg_name {key}", *at_rpm, "--addsign", *sorted(folder.glob("*.rpm"))])
        run([createrepo, "--quiet", folder])
        run([*case.gpg, *at, "-u", key, "--armor", "--detach-sign",
             "-o", folder / "repodata/repomd.xml.asc", folder / "repodata/repomd.xml"])

    # The repository, at WORK/repo, and the keys the client holds, in WORK/keys.asc.
    repo = work / "repo"
    shutil.copytree(dist / "rpm", repo, symlinks=True)
    old_version = ""
    if case.repository == "old-then-release":
        old_rpm = case.old_package("rpm")
        old_version = case.old_version
        case.old = case.key("fn's older release (test key) <old@fn.invalid>")
        shutil.rmtree(repo)
        repo.mkdir()
        shutil.copy(old_rpm, repo)
        signed_repo(repo, case.old)
    elif case.repository == "old-alone":
        case.old = case.key("fn's retired key (test key) <old@fn.invalid>")
        signed_repo(repo, case.old)
        case.found["old_id"] = case.old[24:40]
    elif case.repository == "other":
        other = case.key("Another key (test key) <other@fn.invalid>")
        signed_repo(repo, other)
        case.found["other"] = other[24:40]
    elif case.repository == "expired":
        case.expired = case.key("An expired key (test key) <expired@fn.invalid>",
                                "20200101T000000", "1y")
        signed_repo(repo, case.expired, "20200601T000000")
    elif re.search("-(changed|grown)$", case.repository):
        case.change_repository(repo / "repodata/repomd.xml", f"{repo}/repodata/*primary.xml.gz",
                               repo / release_rpm)
    elif case.repository != "release":
        fail(f"rpm_repo.py cannot make the repository {case.repository}")
    held = []
    if case.keys == "repomd-key":
        if program != "zypper":
            fail(f"{case.client} takes no key from repodata/repomd.xml.key ({case.name})")
    else:
        held = case.held_keys()
    keyring = ""
    for key in held:
        if key == "release":
            keyring += (dist / case.keyring_asc).read_text()
        else:
            keyring += run([*case.gpg, "--armor", "--export", key]).stdout
    (work / "keys.asc").write_text(keyring)
    case.says()  # every placeholder found

    # The release's fn.repo, pointed at the copy, and the configurations of the test's own: the
    # rpm database where RPM distributions have it (Debian's rpm keeps it in ~/.rpmdb), zypp's
    # logs and locks in WORK.
    root = work / "root"
    root.mkdir()
    (work / "repos.d").mkdir()
    repo_file = (dist / "fn.repo").read_text()
    expected = (r"\[fn\]\nname=fn\nbaseurl=[^\n]+/rpm\nenabled=1\ngpgcheck=1\nrepo_gpgcheck=1\n"
                rf"gpgkey=[^\n]+/{re.escape(case.keyring_asc)}\nskip_if_unavailable=False\n"
                r"metadata_expire=6h\n")
    if not re.fullmatch(expected, repo_file):
        fail(f"fn.repo should match {expected}, and is\n{repo_file}")
    repo_file = re.sub(r"\nbaseurl=[^\n]*", f"\nbaseurl=file://{repo}", repo_file)

    def offer(keys: Path) -> None:
        """fn.repo's gpgkey= offers KEYS."""
        (work / "repos.d/fn.repo").write_text(
            re.sub(r"\ngpgkey=[^\n]*", f"\ngpgkey=file://{keys}", repo_file))
    # The client holds KEYS, and fn.repo's gpgkey= offers the same; but while the release's keys
    # rotate, it offers the release's keyring as published, which holds both.
    if case.keys in ("first", "second"):
        offer(dist / case.keyring_asc)
    elif case.keys == "repomd-key":
        (work / "repos.d/fn.repo").write_text(re.sub(r"\ngpgkey=[^\n]*", "", repo_file))
    else:
        offer(work / "keys.asc")
    (work / "home/.rpmmacros").write_text("%_dbpath /var/lib/rpm\n")
    # dnf reads this machine's dnf.conf as it is (Debian's skips a repository it cannot use,
    # where Fedora's fails): what fn's repository needs, fn.repo says itself.
    dnf_conf = Path("/etc/dnf/dnf.conf")
    if not (inside / dnf_conf.relative_to("/")).exists():
        dnf_conf = work / "dnf.conf"
        dnf_conf.write_text("[main]\n")
    (work / "zypp.conf").write_text("[main]\n")
    (work / "zypper.conf").write_text("[main]\n")
    environment = ["env", f"HOME={work}/home", "LC_ALL=C", f"TMPDIR={work}/tmp",
                   f"ZYPP_CONF={work}/zypp.conf", f"ZYPP_LOGFILE={work}/zypp.log",
                   f"ZYPP_LOCKFILE_ROOT={work}", unshare, "-n"]
    rpm = [*environment, *tools["rpm"], "--root", root]
    install, remove = ["install", "fn"], ["remove", "fn"]
    if program == "dnf":
        client = [*environment, *tools["dnf"], "-c", dnf_conf, "--installroot", root,
                  "--releasever", "1", "-y", f"--setopt=reposdir={work}/repos.d",
                  "--setopt=install_weak_deps=False"]
        upgrade = ["upgrade", "--refresh"]
    else:
        client = [*environment, *tools["zypper"], "--config", work / "zypper.conf", "--root",
                  root, "--non-interactive"]
        if case.keys == "repomd-key":
            client.append("--gpg-auto-import-keys")
        upgrade = ["update"]

    # An empty root's database holds a package: zypper cannot read one that holds none
    # (libsolv's rpmdb2solv fails, once fn is removed).
    (work / "stub").mkdir()
    (work / "stub/root.rpmbuild").write_text(STUB)
    run([*environment, *tools["rpmbuild"], "--define", f"_topdir {work}/stub",
         "--define", f"_rpmdir {work}/stub", "--define", "_build_name_fmt test-root.rpm",
         "-bb", work / "stub/root.rpmbuild"])
    run([*rpm, "-i", work / "stub/test-root.rpm"])

    # As the README has it: the key, then the repository, then fn.
    if held:
        run([*rpm, "--import", work / "keys.asc"])
    if program == "zypper":
        run([*client, "addrepo", work / "repos.d/fn.repo"])
    done = logged([*client, *install])
    if case.repository == "old-alone":
        # The client trusts the retired key while it holds it, and then removes it as
        # docs/release.md says: its gpg-pubkey package, and the client's metadata (dnf's with
        # the keys it keeps for it); the published keyring no longer offers it.
        if done.returncode:
            fail(f"{case.client} refuses fn signed by a key it holds:\n{done.stdout}")
        run([*client, *remove])
        pubkeys = run([*rpm, "-q", "gpg-pubkey", "--qf",
                       "%{NAME}-%{VERSION}-%{RELEASE}\n"]).stdout
        pubkey = re.search(f"gpg-pubkey-{case.old.lower()[32:40]}-[0-9a-f]+", pubkeys)
        if not pubkey:
            fail(f"rpm holds no gpg-pubkey-{case.old.lower()[32:40]}-* of the retired key:\n"
                 f"{pubkeys}")
        run([*rpm, "-e", pubkey.group(0)])
        if program == "dnf":
            # dnf checks repomd.xml with keys of its own, kept beside its cache
            run([*client, "clean", "all"])
            pubrings = list(root.glob("var/cache/dnf/fn-*/pubring"))
            case.stop_agents()
            for pubring in pubrings:
                shutil.rmtree(pubring)
        else:
            run([*client, "clean", "--all"])
        offer(dist / case.keyring_asc)
        done = logged([*client, *install])
    if case.outcome == "refuses":
        # a refusal is an error wherever dnf.conf would skip the repository, as this machine's
        # may
        if "Ignoring repositories: fn" in done.stdout:
            fail(f"{case.client} skips the repository it refuses, and exits {done.returncode}:"
                 f"\n{done.stdout}")
        case.refused(case.client, done, [*rpm, "-q", "fn"], root)
    if done.returncode:
        fail(f"{case.client} {' '.join(install)} failed:\n{done.stdout}")
    wanted = old_version or version
    have = run([*rpm, "-q", "--qf", "%{VERSION}", "fn"]).stdout
    if have != wanted:
        fail(f"{case.client} installed fn {have}, not {wanted}:\n{done.stdout}")
    writes_fn([root / "usr/bin/fn"], PACKAGE)
    if old_version:
        # The release in the old one's place, at the same address.
        shutil.rmtree(repo)
        shutil.copytree(dist / "rpm", repo, symlinks=True)
        if program == "zypper":
            run([*client, "refresh"])
        done = logged([*client, *upgrade])
        have = run([*rpm, "-q", "--qf", "%{VERSION}", "fn"]).stdout
        if done.returncode or have != version:
            fail(f"{case.client} {' '.join(upgrade)} left fn {have}, not {version}:\n"
                 f"{done.stdout}")
        run([*rpm, "-V", "fn"])
        writes_fn([root / "usr/bin/fn"], PACKAGE)
    said = case.says_all(done.stdout)
    run([*client, *remove])
    names = run([*rpm, "-qa", "--qf", "%{NAME}\n"]).stdout.splitlines()
    if "fn" in names or "test-root" not in names:
        fail(f"{case.client} {' '.join(remove)} left fn installed")
    # What the clients keep of their own: the database, caches, logs, their configuration.
    kept = r"var/(lib|cache|log)/[^/]*(dnf|rpm|zypp|hawkey)[^/]*(/.*)?|var(/(lib|cache|log))?"
    stray = left(root, rf"({kept}|etc/(dnf|zypp)(/.*)?|etc|run(/.*)?)")
    if stray:
        fail(f"{case.client} {' '.join(remove)} left {stray}")
    upgraded = f" (upgraded from {old_version})" if old_version else ""
    print(f"-- {case.client} ({case.name}) installs fn {version}{upgraded}, it writes fn(), and "
          f"removes it, leaving nothing: {said}")


def body_tidied(case: Case) -> None:
    """BODY, and where it passed, the Debian root it unpacked removed (some 350 MB a case; its
    mounts were the case's own namespace's): a case that failed keeps it, to be looked at."""
    body(case)
    shutil.rmtree(case.work / "debian", ignore_errors=True)


if __name__ == "__main__":
    # rpm's signatures' check is no row of the table
    case_main(body_tidied, row=lambda args: not args.client.startswith("rpm"))
