# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's signatures as gpgv checks them, for the tests that check them (the release's
signatures, the release made again, the clients'): which keys made a valid one, and whether
each key that the manifest names did."""

import subprocess
import tempfile
from pathlib import Path


def signed_data(signature: Path) -> Path | None:
    """The file that SIGNATURE signs: an InRelease is clearsigned, the others are detached and
    named for it (.asc, .sig, .gpg)."""
    if signature.name == "InRelease":
        return None
    if signature.suffix in (".asc", ".sig", ".gpg"):
        return signature.with_suffix("")
    raise ValueError(f"{signature} is no signature the release makes")


def signers(keyring: Path, signature: Path, data: Path | None = None,
            gpgv: str = "gpgv") -> tuple[list[str], subprocess.CompletedProcess]:
    """The fingerprints of the keys of KEYRING that made a valid signature in SIGNATURE (of
    DATA, where detached), as gpgv says them, and gpgv's run. VALIDSIG's last field is the
    primary key's fingerprint, that of a signing subkey's key too. gpgv runs in a home of its
    own, which it leaves nothing in."""
    with tempfile.TemporaryDirectory(prefix="fn-gpgv-") as home:
        done = subprocess.run(
            [gpgv, "--homedir", home, "--keyring", str(keyring), "--status-fd", "1",
             str(signature)] + ([str(data)] if data else []),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    valid = [line.split()[-1] for line in done.stdout.splitlines()
             if line.startswith("[GNUPG:] VALIDSIG ")]
    return valid, done


def lacking(keys: list[str], keyring: Path, signature: Path, data: Path | None = None,
            gpgv: str = "gpgv") -> str | None:
    """What is wrong with SIGNATURE, where it fails gpgv or lacks a valid signature by one of
    KEYS, or None."""
    valid, done = signers(keyring, signature, data, gpgv)
    missing = [key for key in keys if key not in valid]
    if done.returncode == 0 and not missing:
        return None
    return (f"{signature} is not signed by [{';'.join(missing)}] "
            f"(gpgv exited {done.returncode}: {done.stderr.strip()})")
