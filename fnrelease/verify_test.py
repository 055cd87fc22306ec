# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""fnrelease.verify names the keys of a signature's valid signatures, as gpgv verifies it against
a keyring: each key of a detached signature by two, or of a clearsigned file, and none where the
signed file changed or the keyring lacks the key; and says what is wrong where one of the keys
asked for made none.

    python3 -m unittest fnrelease.verify_test   (CTest: fn_gpgv_signers)"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from fnrelease.verify import lacking, signed_data, signers


class Gpgv(unittest.TestCase):
    def gpg(self, *args) -> str:
        return subprocess.run(["gpg", "--homedir", self.home, "--batch", "--quiet", *args],
                              check=True, capture_output=True, text=True).stdout

    def key(self, uid: str) -> str:
        self.gpg("--passphrase", "", "--quick-generate-key", uid, "ed25519", "sign", "1d")
        listed = self.gpg("--with-colons", "--list-keys", uid)
        return re.search(r"^fpr:+([0-9A-F]+):", listed, re.M).group(1)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="fn-gpgv-test-"))
        self.home = self.folder / "home"
        self.home.mkdir(mode=0o700)
        self.a = self.key("fn test a <a@fn.invalid>")
        self.b = self.key("fn test b <b@fn.invalid>")
        self.data = self.folder / "SHA256SUMS"
        self.data.write_text("0" * 64 + "  fn\n")
        self.both = self.folder / "both.pgp"
        self.both.write_bytes(subprocess.run(
            ["gpg", "--homedir", self.home, "--batch", "--export", self.a, self.b],
            check=True, capture_output=True).stdout)
        self.only_a = self.folder / "a.pgp"
        self.only_a.write_bytes(subprocess.run(
            ["gpg", "--homedir", self.home, "--batch", "--export", self.a],
            check=True, capture_output=True).stdout)

    def tearDown(self):
        subprocess.run(["gpgconf", "--homedir", self.home, "--kill", "all"])
        shutil.rmtree(self.folder)

    def test_detached_by_two(self):
        signature = self.folder / "SHA256SUMS.asc"
        self.gpg("-u", f"{self.a}!", "-u", f"{self.b}!", "--armor", "--detach-sign",
                 "-o", signature, self.data)
        self.assertEqual(signed_data(signature), self.data)
        valid, done = signers(self.both, signature, self.data)
        self.assertEqual(sorted(valid), sorted([self.a, self.b]))
        self.assertEqual(done.returncode, 0)
        self.assertIsNone(lacking([self.a, self.b], self.both, signature, self.data))
        self.assertEqual(signers(self.only_a, signature, self.data)[0], [self.a])
        self.assertIn(f"not signed by [{self.b}]",
                      lacking([self.a, self.b], self.only_a, signature, self.data))
        with open(self.data, "a") as f:
            f.write("changed\n")
        valid, done = signers(self.both, signature, self.data)
        self.assertEqual(valid, [])
        self.assertNotEqual(done.returncode, 0)
        self.assertIsNotNone(lacking([self.a], self.both, signature, self.data))

    def test_clearsigned(self):
        release = self.folder / "InRelease"
        self.gpg("-u", f"{self.a}!", "--clearsign", "-o", release, self.data)
        self.assertIsNone(signed_data(release))
        self.assertEqual(signers(self.both, release)[0], [self.a])
        release.write_text(release.read_text().replace("  fn", "  fx"))
        self.assertEqual(signers(self.both, release)[0], [])


if __name__ == "__main__":
    os.environ.setdefault("LC_ALL", "C")
    unittest.main()
