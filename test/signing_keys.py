# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's check of its signing keys (cmake/signing.cmake), with keys made for each case in
FN_TEST_GNUPGHOME: keys valid for a year or more that Debian 13's apt and rpm take (RSA 3072
and 4096 with SHA-256 or SHA-512 bindings, a primary key that only certifies with a subkey
that signs, one whose passphrase gpg-agent holds) sign, at the release's time or the newest
key's creation, whichever is later; Ed25519 signs a release without .rpm packages, and is
refused, naming rpm, with them (as a key or a subkey); RSA 2048 is refused; an expired key, one
that (or whose primary key) expires within 90 days, by the clock whatever SOURCE_DATE_EPOCH
says, one whose signing subkey expired, one that cannot sign, one under a passphrase that would
have to be asked for, one of an algorithm or with a binding's hash that apt refuses, one that
is not there, and one not named by its whole fingerprint are each refused, with the fingerprint
and the date or the reason, also beside a good one. The release's signature is SHA-512's where
key and gpg.conf ask SHA-1.
The check is configure's, CMake's: each case runs it in a `cmake -P` of its own.

    with-gnupg.sh python3 signing_keys.py CMAKE WORK        (CTest: release_signing_keys)
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import assemble  # noqa: E402
from fnrelease.tools import fail, main, run, skip  # noqa: E402

SIGNING = Path(__file__).resolve().parent.parent / "cmake/signing.cmake"


def key(name: str, algo: str, usage: str, expiry: str, *options: str) -> str:
    """A new key's fingerprint."""
    run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "",
         *options, "--quick-generate-key", f"{name} <{name}@fn.invalid>", algo, usage, expiry])
    listing = run(["gpg", "--batch", "--with-colons", "--list-keys",
                   f"<{name}@fn.invalid>"]).stdout
    found = re.search(r"\nfpr:+([0-9A-F]+):", listing)
    if not found:
        fail(f"gpg made no key {name}:\n{listing}")
    return found.group(1)


def subkey(primary: str, algo: str, expiry: str, *options: str) -> None:
    """A signing subkey added to PRIMARY."""
    run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "",
         *options, "--quick-add-key", primary, algo, "sign", expiry])


def created(fingerprint: str) -> int:
    """When the key was made."""
    listing = run(["gpg", "--batch", "--with-colons", "--list-keys", fingerprint]).stdout
    return int(re.search(r"(?m)^pub:[^:]*:[^:]*:[^:]*:[^:]*:([0-9]+):", listing).group(1))


def check() -> None:
    cmake, work = sys.argv[1], Path(sys.argv[2])
    gnupg = os.environ.get("FN_TEST_GNUPGHOME")
    if not shutil.which("gpg") or not gnupg:
        skip("needs gpg, and FN_TEST_GNUPGHOME from with-gnupg.sh")
    os.environ["GNUPGHOME"] = gnupg
    gpg = shutil.which("gpg")
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    # RSA 3072, which every client takes, unless a case is about the algorithm (RSA 3072 keys
    # are made in some 0.4 s, 4096 in 0.8, Ed25519 in 0.05).
    good = key("good", "rsa3072", "sign", "1y")
    other = key("other", "rsa3072", "sign", "2y")
    soon = key("soon", "rsa3072", "sign", "30d")
    # A primary key that only certifies, soon to expire, with a subkey that signs for longer:
    # its signatures die with it.
    primary = key("primary", "rsa3072", "cert", "30d")
    subkey(primary, "rsa3072", "2y")
    # One that lasts, with a subkey that signs: taken.
    certifier = key("certifier", "rsa3072", "cert", "2y")
    subkey(certifier, "rsa3072", "1y")
    # One whose only signing subkey expired.
    lapsed = key("lapsed", "rsa3072", "cert", "10y", "--faked-system-time", "20200101T000000")
    subkey(lapsed, "rsa3072", "1y", "--faked-system-time", "20200102T000000")
    expired = key("expired", "rsa3072", "sign", "1y", "--faked-system-time", "20200101T000000")
    certifies = key("certifies", "rsa3072", "cert", "1y")
    # What Debian 13's apt refuses, or will while a release signed today is installed, RSA
    # that it takes, and what rpm cannot verify.
    sha1 = key("sha1", "rsa3072", "sign", "1y", "--cert-digest-algo", "SHA1")
    rsa1024 = key("rsa1024", "rsa1024", "sign", "1y")
    rsa2048 = key("rsa2048", "rsa2048", "sign", "1y")
    dsa = key("dsa", "dsa2048", "sign", "1y")
    rsa3072 = key("rsa3072", "rsa3072", "sign", "1y", "--cert-digest-algo", "SHA256")
    rsa4096 = key("rsa4096", "rsa4096", "sign", "1y")
    ed25519 = key("ed25519", "ed25519", "sign", "1y")
    edsub = key("edsub", "rsa3072", "cert", "2y")
    subkey(edsub, "ed25519", "1y")
    # Under a passphrase, and asked for it after it was made (the agent forgets it on reload);
    # then another, whose passphrase the agent is given beforehand, as the release's documents
    # say.
    with open(Path(gnupg) / "gpg-agent.conf", "a") as conf:
        conf.write("allow-preset-passphrase\n")
    locked = key("locked", "rsa3072", "sign", "1y", "--passphrase", "another passphrase")
    preset = key("preset", "rsa3072", "sign", "1y", "--passphrase", "a passphrase")
    run(["gpgconf", "--reload", "gpg-agent"])
    listing = run(["gpg", "--batch", "--with-colons", "--with-keygrip", "--list-secret-keys",
                   preset]).stdout
    keygrip = re.search(r"\ngrp:+([0-9A-F]+):", listing).group(1)
    preset_tool = next((f"{folder}/gpg-preset-passphrase" for folder in
                        ("/usr/lib/gnupg", "/usr/libexec")
                        if os.access(f"{folder}/gpg-preset-passphrase", os.X_OK)), None)
    if not preset_tool or run([preset_tool, "--preset", "-P", "a passphrase", keygrip],
                              check=False).returncode:
        fail("gpg-preset-passphrase could not give gpg-agent the passphrase")
    newest = max(created(good), created(other))
    long_id = good[24:40]
    in30 = (datetime.datetime.now(datetime.timezone.utc)
            + datetime.timedelta(days=30)).strftime("%Y-%m-%d")
    later = created(good) + 1000

    # Each case: the keys, the release's time, what the check must say, SOURCE_DATE_EPOCH (None
    # for none), and False where the release makes no .rpm packages.
    rebuy = (r'make a key that passes \(gpg --quick-generate-key "fn <fn@example.org>" '
             r"rsa3072 sign 2y\)")
    by_rpm = (r"which the release's .rpm packages cannot be signed with: rpm 4.16 \(Debian 11, "
              r"RHEL 9\) reports their EdDSA signature BAD and its dnf refuses them \(GPG check "
              r"FAILED\), rpm 4.14 \(RHEL 8, openSUSE Leap 15\) is reported unable to import the "
              rf"key: {rebuy}")
    cases = [
        ("a year", good, 1000, f"time={created(good)}$"),
        ("an earlier key", good, later, f"time={later}$"),
        ("two keys", f"{good} {other}", 1000, f"time={newest}$"),
        ("two keys, by commas", f"{other},{good}", 1000, f"time={newest}$"),
        ("a primary key that certifies, a subkey that signs", certifier, 1000, "time=[0-9]+$"),
        ("RSA 3072, SHA-256 bindings", rsa3072, 1000, "time=[0-9]+$"),
        ("RSA 4096", rsa4096, 1000, "time=[0-9]+$"),
        ("Ed25519, no .rpm", ed25519, 1000, "time=[0-9]+$", None, False),
        ("Ed25519, .rpm packages", ed25519, 1000,
         f"The signing key {ed25519} is ed25519, {by_rpm}"),
        ("an Ed25519 subkey, .rpm packages", edsub, 1000,
         f"The signing key {edsub}'s subkey [0-9A-F]+ is ed25519, {by_rpm}"),
        ("RSA 2048", rsa2048, 1000,
         f"The signing key {rsa2048} is RSA 2048-bit, which Debian 13's apt refuses from "
         f"2030-02-01: {rebuy}"),
        ("a passphrase that gpg-agent holds", preset, 1000, "time=[0-9]+$"),
        ("a primary key that expires soon", primary, 1000,
         f"The signing key {primary} expires on {in30}"),
        ("by its key ID", long_id, 1000,
         f"names {long_id}, which is not the fingerprint of the key {good}"),
        ("by its user ID", "<good@fn.invalid>", 1000, "name each key by its fingerprint"),
        ("expires soon", soon, 1000, f"The signing key {soon} expires on {in30}, within 90 days"),
        ("expires soon, years after SOURCE_DATE_EPOCH", soon, 1000,
         f"The signing key {soon} expires on {in30}, within 90 days", 1000000000),
        ("beside a good one", f"{good} {soon}", 1000, f"The signing key {soon} expires on {in30}"),
        ("expired", expired, 1000, f"The signing key {expired} expired on 2020-12-3[01]"),
        ("cannot sign", certifies, 1000, f"The key {certifies} has no key that can sign"),
        ("its signing subkey expired", lapsed, 1000,
         f"The key {lapsed} has no key that can sign: its signing subkey [0-9A-F]+ expired on "
         "2021-01-0[12]"),
        ("SHA-1 bindings", sha1, 1000,
         f'The signing key {sha1} binds its user ID "sha1 <sha1@fn.invalid>" with SHA-1, which '
         r"Debian 13's apt refuses from 2026-02-01: bind it again with SHA-256 \(gpg "
         rf"--cert-digest-algo SHA256 --quick-set-expire {sha1} 2y\) or {rebuy}"),
        ("RSA 1024", rsa1024, 1000,
         f"The signing key {rsa1024} is RSA 1024-bit, which Debian 13's apt refuses from "
         f"2014-02-01: {rebuy}"),
        ("DSA", dsa, 1000,
         f"The signing key {dsa} is DSA 2048-bit, which Debian 13's apt refuses from "
         f"2024-02-01: {rebuy}"),
        ("a passphrase to ask for", locked, 1000,
         f"The signing key {locked} cannot sign without asking for its passphrase, as the "
         r"release must \(signing failed: No pinentry\)"),
        ("not there", "0123456789ABCDEF0123456789ABCDEF01234567", 1000,
         "names 0123456789ABCDEF0123456789ABCDEF01234567, which is not one secret key"),
    ]
    probe = work / "check.cmake"
    probe.write_text(f"""
cmake_policy(VERSION 3.25)
include([[{SIGNING}]])
fn_signing_keys([[{gpg}]] "${{KEYS}}" keys time ${{EPOCH}} ${{RPM}})
message("time=${{time}}")
""")
    problems = []
    for name, keys, epoch, expected, *rest in cases:
        source_date, rpm = rest + [None, True][len(rest):]
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        if source_date is not None:
            env["SOURCE_DATE_EPOCH"] = str(source_date)
        done = run([cmake, f"-DKEYS={keys}", f"-DEPOCH={epoch}",
                    f"-DRPM={'RPM' if rpm else ''}", "-P", probe], check=False, env=env,
                   stderr=subprocess.STDOUT)
        said = re.sub(r"[ \n]+", " ", done.stdout).strip()
        if not re.search(expected, said):
            problems.append(f'{name}: expected "{expected}", the check said:\n{said}')

    # The release's signature is SHA-512's, whatever the key and gpg.conf prefer: here SHA-1,
    # which gpg would take, and apt refuse.
    prefers = key("prefers", "rsa3072", "sign", "1y", "--default-preference-list",
                  "SHA1 AES256 ZLIB")
    with open(Path(gnupg) / "gpg.conf", "a") as conf:
        conf.write("personal-digest-preferences SHA1\n")
    # signed as the release's last step signs, with the digest configure gives it
    signature = work / "check.cmake.asc"
    digest = re.search(r"set\(fn_signing_digest (\w+)\)", SIGNING.read_text())
    if not digest:
        fail(f"{SIGNING} sets no fn_signing_digest")
    assemble.sign(argparse.Namespace(gpg=gpg, time=created(prefers), digest=digest[1]),
                  [prefers], str(probe), str(signature), str(signature))
    packets = run(["gpg", "--batch", "--list-packets", signature]).stdout
    digests = re.findall(r"digest algo [0-9]+", packets)
    if digests != ["digest algo 10"]:
        problems.append(f"The release signs with {digests}, not SHA-512's digest algo 10")
    if problems:
        fail("The release's check of its signing keys:\n  " + "\n  ".join(problems))
    print(f"The check of the signing keys decides the {len(cases)} cases, and the release "
          "signs with SHA-512")


if __name__ == "__main__":
    main(check)
