# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A signature of the release as gpgv checks it against a keyring: by which keys it holds a valid
signature. One check, for every test that verifies one (the signatures' test, the release made
twice, the repositories' clients)."""

import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path


@dataclass
class Verified:
    signers: list[str]  # the primary key of each valid signature, by fingerprint
    said: str  # what gpgv wrote, but its status lines
    status: int

    def lacking(self, keys) -> list[str]:
        """Those of KEYS that made no valid signature of it."""
        return [key for key in keys if key not in self.signers]


def signed_data(signature: Path) -> Path | None:
    """What SIGNATURE signs: the file it is named for (.asc, .sig, .gpg), or none, where it is
    clearsigned (apt's InRelease) and holds what it signs."""
    match = re.fullmatch(r"(.*)[.](asc|sig|gpg)", str(signature))
    return Path(match.group(1)) if match and signature.name != "InRelease" else None


def verify(signature: Path, keyring: Path, data: Path | None = None, *,
           gpgv: str = "gpgv", homedir: Path | None = None) -> Verified:
    """SIGNATURE (of DATA, or clearsigned where DATA is none) as gpgv verifies it against KEYRING,
    a file of keys; HOMEDIR is gpgv's (a folder of its own, made and removed, where none)."""
    with tempfile.TemporaryDirectory(prefix="fn-gpgv-") as own:
        command = [gpgv, "--homedir", str(homedir or own), "--keyring", str(keyring),
                   "--status-fd", "1", str(signature)] + ([str(data)] if data else [])
        done = subprocess.run(command, capture_output=True, text=True)
    # VALIDSIG's last field is the fingerprint of the key that signed, or of its primary.
    signers = re.findall(r"^\[GNUPG:\] VALIDSIG .* ([0-9A-F]+)$", done.stdout, re.M)
    return Verified(signers, done.stderr.strip(), done.returncode)
