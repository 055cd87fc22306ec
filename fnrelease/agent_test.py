# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""fnrelease.agent lends the caller's gpg-agent to another user's GnuPG home of public keys: a
key under a passphrase that the agent holds (preset) signs there, and does not without it, and
that user can neither read the passphrase back nor take the secret key through it. Another
user is 65534 where root runs it, the caller else.

    python3 -m unittest fnrelease.agent_test   (CTest: fn_agent_signs)"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PRESET = "/usr/lib/gnupg/gpg-preset-passphrase"
AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "agent.py")


def gpg(home, *args, **kwargs):
    return subprocess.run(["gpg", "--batch", "--quiet", *args], env=dict(os.environ,
                          GNUPGHOME=home), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **kwargs)


class Agent(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(PRESET):
            print(f"skipped: needs {PRESET} (Debian: gpg-agent)")
            self.skipTest("no gpg-preset-passphrase")
        self.uid = 65534 if os.getuid() == 0 else os.getuid()
        self.own = tempfile.mkdtemp(prefix="fn-gpg-")
        self.theirs = tempfile.mkdtemp(prefix="fn-gpg-")
        with open(os.path.join(self.own, "gpg-agent.conf"), "w") as f:
            f.write("allow-preset-passphrase\n")
        gpg(self.own, "--pinentry-mode", "loopback", "--passphrase", "secret",
            "--quick-generate-key", "fn test <test@fn.invalid>", "ed25519", "sign", "1d",
            check=True)
        listed = gpg(self.own, "--with-colons", "--with-keygrip", "--list-secret-keys",
                     check=True, text=True).stdout
        self.key = next(line.split(":")[9] for line in listed.splitlines()
                        if line.startswith("fpr:"))
        self.grip = next(line.split(":")[9] for line in listed.splitlines()
                         if line.startswith("grp:"))
        subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=self.own))
        public = gpg(self.own, "--export", self.key, check=True).stdout
        gpg(self.theirs, "--import", input=public, check=True)
        subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=self.theirs))
        os.chown(self.theirs, self.uid, self.uid)
        for name in os.listdir(self.theirs):
            shutil.chown(os.path.join(self.theirs, name), self.uid, self.uid)

    def tearDown(self):
        subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=self.own))
        shutil.rmtree(self.own, ignore_errors=True)
        shutil.rmtree(self.theirs, ignore_errors=True)

    def as_them(self, through_agent, *command, stdin=b""):
        as_them = []
        if self.uid != os.getuid():
            as_them = ["setpriv", f"--reuid={self.uid}", f"--regid={self.uid}",
                       "--clear-groups"]
        run = as_them + ["env", f"GNUPGHOME={self.theirs}", *command]
        lend = [sys.executable, AGENT, "--home", self.theirs, "--uid", str(self.uid), "--"]
        return subprocess.run((lend if through_agent else []) + run, input=stdin,
                              env=dict(os.environ, GNUPGHOME=self.own),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def sign_as_them(self, through_agent):
        return self.as_them(through_agent, "gpg", "--batch", "--no-autostart", "--pinentry-mode",
                            "error", "--local-user", self.key + "!", "--clearsign",
                            stdin=b"fn()")

    def their_socket(self):
        return self.as_them(False, "gpgconf", "--list-dirs", "agent-socket").stdout.strip()

    def test_signs_through_the_agent_with_a_preset_passphrase(self):
        # case: whether the passphrase is preset, whether the agent is lent; does it sign
        for preset, lent, signs in [(False, True, False), (True, False, False),
                                    (True, True, True)]:
            with self.subTest(preset=preset, lent=lent):
                if preset:
                    subprocess.run([PRESET, "--preset", self.grip], input=b"secret",
                                   env=dict(os.environ, GNUPGHOME=self.own), check=True)
                made = self.sign_as_them(lent)
                self.assertEqual(made.returncode == 0, signs, made.stderr.decode())
                if signs:
                    verified = gpg(self.theirs, "--verify", input=made.stdout)
                    self.assertEqual(verified.returncode, 0, verified.stderr.decode())
        self.assertFalse(os.path.exists(self.their_socket()))

    def test_lends_no_secret(self):
        subprocess.run(["gpg-connect-agent", "/bye"], env=dict(os.environ, GNUPGHOME=self.own),
                       stdout=subprocess.DEVNULL, check=True)
        subprocess.run([PRESET, "--preset", self.grip], input=b"secret",
                       env=dict(os.environ, GNUPGHOME=self.own), check=True)
        # each request of the agent's that would give the other user a secret, or change one
        asked = [f"GET_PASSPHRASE --no-ask {self.grip} X X X", f"EXPORT_KEY {self.grip}",
                 f"PASSWD {self.grip}", f"PRESET_PASSPHRASE {self.grip} -1 00",
                 f"CLEAR_PASSPHRASE {self.grip}", f"DELETE_KEY --force {self.grip}"]
        said = self.as_them(True, "gpg-connect-agent", "--no-autostart", *asked, "/bye")
        answers = said.stdout.decode().splitlines()
        self.assertEqual(answers, ["ERR 67109115 Forbidden <GPG Agent>"] * len(asked),
                         said.stderr.decode())
        self.assertNotIn(b"secret".hex().upper().encode(), said.stdout.upper())
        # and what was refused took nothing away: the key still signs
        self.assertEqual(self.sign_as_them(True).returncode, 0)


if __name__ == "__main__":
    unittest.main()
