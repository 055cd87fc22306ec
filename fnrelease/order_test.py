# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""The packers of fnrelease.archive and fnrelease.deb give the same bytes from one tree however
it was laid down: its files made in another order, under another umask, at other times, on
another file system (tmpfs, where /dev/shm is one) and packed in another time zone; what they
pack is sorted, and fnrelease.order finds an archive that is not.

    python3 -m unittest fnrelease.order_test   (CTest: fn_pack_order)"""

import os
import subprocess
import tarfile
import tempfile
import unittest

from fnrelease import archive, deb, order

EPOCH = 1797897600
# The fixture's files, and their sizes: "a-b" sorts before "a/" by bytes, after it by folders.
FILES = {"top/bin/fn": 2048, "top/a/z": 1, "top/a/b": 1025, "top/a-b": 3, "top/README": 10,
         "top/DEBIAN/control": 0}
CONTROL = b"""Package: fixture
Version: 1.0
Architecture: all
Maintainer: The fn developers <fn@example.org>
Installed-Size: 4096
Description: a fixture
 of the packers' test
"""


def lay_down(where, names, umask):
    """The fixture under where, its files made in the order of names, under umask."""
    old = os.umask(umask)
    try:
        for name in names:
            path = os.path.join(where, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(CONTROL if name.endswith("control") else b"x" * FILES[name])
            if name == "top/bin/fn":
                os.chmod(path, 0o777 & ~umask)
    finally:
        os.umask(old)
    return os.path.join(where, "top")


def places():
    """Two folders to lay the fixture in: one on tmpfs where /dev/shm is one."""
    shm = "/dev/shm"
    on_tmpfs = os.path.isdir(shm) and os.access(shm, os.W_OK)
    return tempfile.TemporaryDirectory(), tempfile.TemporaryDirectory(dir=shm if on_tmpfs
                                                                      else None)


class Packers(unittest.TestCase):
    # packer, the file it makes, whether the fixture's DEBIAN folder is a package's control
    CASES = [("tar.gz", "out.tar.gz"), ("zip", "out.zip"), ("deb", "out.deb")]

    def pack(self, kind, top, out):
        if kind == "deb":
            os.chmod(os.path.join(top, "DEBIAN"), 0o755)  # as dpkg-deb takes it, and CPack gives it
            subprocess.run(["dpkg-deb", "--build", top, out], check=True,
                           stdout=subprocess.DEVNULL)
            deb.remake(out, EPOCH)
        else:
            os.remove(os.path.join(top, "DEBIAN", "control"))
            os.rmdir(os.path.join(top, "DEBIAN"))
            (archive.tarball if kind == "tar.gz" else archive.zipped)(top, out, EPOCH)

    def test_same_bytes_and_sorted(self):
        names = sorted(FILES)
        for kind, file in self.CASES:
            with self.subTest(kind=kind):
                first, second = places()
                with first, second:
                    a = lay_down(first.name, names, 0o022)
                    b = lay_down(second.name, list(reversed(names)), 0o077)
                    os.utime(os.path.join(b, "README"), (0, 0))
                    made = []
                    for top, where, zone in ((a, first.name, "UTC"),
                                             (b, second.name, "Pacific/Kiritimati")):
                        out = os.path.join(where, file)
                        os.environ["TZ"] = zone
                        try:
                            self.pack(kind, top, out)
                        finally:
                            del os.environ["TZ"]
                        with open(out, "rb") as f:
                            made.append(f.read())
                        for what, listed in order.parts(out):
                            self.assertIsNone(order.unsorted(listed), what)
                    self.assertEqual(made[0], made[1], f"{kind}: two trees, two archives")

    def test_installed_size(self):
        # As dpkg-gencontrol counts: the files' KiB rounded up (2 + 1 + 2 + 1 + 1), and 1 for
        # each folder (the package's, DEBIAN, bin and a); control is not counted.
        with tempfile.TemporaryDirectory() as where:
            top = lay_down(where, sorted(FILES), 0o022)
            out = os.path.join(where, "out.deb")
            self.pack("deb", top, out)
            control = subprocess.run(["dpkg-deb", "--field", out, "Installed-Size"],
                                     stdout=subprocess.PIPE, check=True, text=True).stdout
            self.assertEqual(control.strip(), str(2 + 1 + 2 + 1 + 1 + 4))
            modes = subprocess.run(["dpkg-deb", "--contents", out], stdout=subprocess.PIPE,
                                   check=True, text=True).stdout
            self.assertIn("-rwxr-xr-x root/root", modes)
            self.assertNotIn("-rw-------", modes)

    def test_unsorted_is_found(self):
        with tempfile.TemporaryDirectory() as where:
            lay_down(where, sorted(FILES), 0o022)
            out = os.path.join(where, "plain.tar")
            with tarfile.open(out, "w") as tar:
                for name in ("top/README", "top/a/z", "top/a/b"):
                    tar.add(os.path.join(where, name), name)
            (what, listed), = order.parts(out)
            self.assertEqual(order.unsorted(listed), (b"top/a/z", b"top/a/b"))

    def test_orders_of_the_field(self):
        # git's and rpm's (a folder as its name and "/"), tar's (a folder's entries after it);
        # and neither.
        cases = [([b"c/f.txt", b"c/f/", b"c/f/a"], None),
                 ([b"c/f/", b"c/f/a", b"c/f.txt"], None),
                 ([b"c/f/a", b"c/f/", b"c/f.txt"], (b"c/f/a", b"c/f/"))]
        for names, expected in cases:
            with self.subTest(names=names):
                self.assertEqual(order.unsorted(names), expected)


if __name__ == "__main__":
    unittest.main()
