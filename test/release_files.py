#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The reader of cmake/release-files.txt (cmake/release-files.cmake, which configure runs) on
tables of cases and on the tree's own: each case's table is read in a `cmake -P` of its own,
and what the reader made of it, or the error that stopped it, is matched against what it must
give.

    release_files.py --work=... --cmake=CMAKE                         (fn_release_files)
"""

import argparse
import re
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.manifest import own_entries  # noqa: E402
from fnrelease.tools import fail, main, run  # noqa: E402

TREE = Path(__file__).resolve().parent.parent

# Reads TABLE as configure does, writing to OUT.writers the writers it runs, a line each, and to
# OUT.entries the manifest's entries it made, a line each.
PROBE = """cmake_policy(VERSION 3.25)
include("{tree}/cmake/release-files.cmake")
string(REPLACE "," ";" files "${{FILES}}")
string(REPLACE "," ";" signatures "${{SIGNATURES}}")
fn_release_files(got 1.2.3 "${{SIGNED}}" FILES ${{files}} SIGNATURES ${{signatures}}
                 TABLE ${{TABLE}})
list(JOIN got_writers "\\n" writers)
file(WRITE "${{OUT}}.writers" "${{writers}}\\n")
list(JOIN got_entries "\\n" entries)
file(WRITE "${{OUT}}.entries" "${{entries}}\\n")
"""

# Each case: its rows; signed; the names the repositories' writer gives, files then signatures
# ("|" between, "," within); and what the reader must print, as a regular expression. A writer
# comes after those of what its files describe, as after those its "after" column names.
ROWS_KEYED = """
setup      one.list    w/r.cmake -  no  no  d
keyring    key.*       w/r.cmake -  no  no  d
repository */*         w/r.cmake -  no  no  -
sums       sums        w/a.cmake *  yes yes -
signature  *           w/a.cmake *  no  no  -
d          d.txt       w/d.cmake setup,keyring no yes -
"""
CASES = {
    "order": ("""
x  x.txt              w/x.cmake y   no  yes -
y  y-{version}.txt    w/y.cmake z   no  yes x
z  z-{version}.txt    w/z.cmake -   no  yes y,x
""", False, "", r"^writers: z y x\n"
                r"x x[.]txt \[\]\n"
                r"y y-1[.]2[.]3[.]txt \[x\]\n"
                r"z z-1[.]2[.]3[.]txt \[y,x\]\n"
                r"$"),
    "signed": ("""
s  s.txt   w/s.cmake  -  yes yes -
""", True, "", r"\ns s[.]txt \[\]\nsignature s[.]txt[.]asc \[\]\n$"),
    "sorted": ("""
setup      one.list    w/r.cmake -  no  yes d
keyring    key.*       w/r.cmake -  no  yes d
repository */*         w/r.cmake -  no  yes -
signature  *           w/a.cmake *  no  yes -
d          d.txt       w/d.cmake setup,keyring no yes -
""", False, "one.list,pool/key.deb,key.gpg,key.asc,pool/x|pool/x.sig",
        r"^writers: r d a\n"
        r"setup one[.]list \[d\]\n"
        r"keyring key[.]gpg \[d\]\n"
        r"keyring key[.]asc \[d\]\n"
        r"repository pool/key[.]deb \[\]\n"
        r"repository pool/x \[\]\n"
        r"signature pool/x[.]sig \[\]\n"
        r"d d[.]txt \[\]\n"
        r"$"),
    "unsigned": ("""
s  s.txt   w/s.cmake  -  yes yes -
""", False, "", r"^writers: s\ns s[.]txt \[\]\n$"),
    "untaken": ("""
setup  one.list  w/r.cmake - no yes -
""", False, "one.list,two.list|", r"no row takes two[.]list, which"),
    "unknown": ("""
a  a.txt  w/a.cmake  b  no yes -
""", False, "", r"w/a[.]cmake comes after b, of no row"),
    "round": ("""
a  a.txt  w/a.cmake  b  no yes -
b  b.txt  w/b.cmake  a  no yes -
""", False, "", r"the writers w/a[.]cmake, w/b[.]cmake each wait on another"),
    "described": ("""
d  d.txt  w/d.cmake  -  no yes -
a  a.txt  w/a.cmake  -  no yes d
""", False, "", r"^writers: a d\n"),
    "described_round": ("""
a  a.txt  w/a.cmake  -  no yes b
b  b.txt  w/b.cmake  -  no yes a
""", False, "", r"the writers w/a[.]cmake, w/b[.]cmake each wait on another"),
    "itself": ("""
d  d.txt  w/d.cmake  -  no yes d
""", False, "", r"w/d[.]cmake makes both d and a file it describes"),
    "no_describer": ("""
a  a.txt  w/a.cmake  -  no yes zz
""", False, "", r"a file is described by zz, of no row"),
    "short": ("""
a  a.txt  w/a.cmake  -  no -
""", False, "", r"a row has 6 columns, not 7"),
    "sign": ("""
a  a.txt  w/a.cmake  -  maybe yes -
""", False, "", r"signed is yes or no, not maybe"),
    "keyless": ("""
a  a.txt  w/a.cmake  -  no maybe -
""", False, "", r"unsigned is yes or no, not maybe"),
    # What a signed release alone holds: unsigned, its rows' files are taken from the writer's
    # names but listed nowhere, and a writer of nothing else does not run; signed, every one is
    # there.
    "left_out": (ROWS_KEYED, False, "one.list,pool/key.deb,pool/x|pool/x.sig",
                 r"^writers: d a\nsums sums \[\]\nd d[.]txt \[\]\n$"),
    "kept": (ROWS_KEYED, True, "one.list,pool/key.deb,key.gpg,pool/x|pool/x.sig",
             r"^writers: r d a\n"
             r"setup one[.]list \[d\]\n"
             r"keyring key[.]gpg \[d\]\n"
             r"repository pool/key[.]deb \[\]\n"
             r"repository pool/x \[\]\n"
             r"sums sums \[\]\n"
             r"signature sums[.]asc \[\]\n"
             r"signature pool/x[.]sig \[\]\n"
             r"d d[.]txt \[\]\n"
             r"$"),
}


def read(cmake: str, work: Path, name: str, table: Path, signed: bool, given: str) -> str:
    """What the reader gives for TABLE, a line each: its writers (by their names alone), then
    each entry, FORMAT FILE [DESCRIBED_BY]; or what it stopped with."""
    files, signatures = (given + "|").split("|")[:2]
    out = work / name
    for made in (f"{out}.writers", f"{out}.entries"):
        Path(made).unlink(missing_ok=True)
    done = run([cmake, f"-DTABLE={table}", f"-DSIGNED={'ON' if signed else 'OFF'}",
                f"-DFILES={files}", f"-DSIGNATURES={signatures}", f"-DOUT={out}",
                "-P", work / "probe.cmake"], check=False)
    if done.returncode != 0 or not Path(f"{out}.entries").exists():
        return done.stdout + done.stderr
    writers = [re.sub(r"^.*/([^/]*)\.(cmake|py)$", r"\1", writer)
               for writer in Path(f"{out}.writers").read_text().split()]
    lines = [f"writers: {' '.join(writers)}"]
    for entry in own_entries(Path(f"{out}.entries").read_text()):
        lines.append(f"{entry['format']} {entry['file']} [{','.join(entry['described_by'])}]")
    return "\n".join(lines) + "\n"


def matches(expected: str, out: str) -> bool:
    return bool(re.search(expected, out) or re.search(expected, re.sub(r"\n *", " ", out)))


def check(args) -> None:
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    (work / "probe.cmake").write_text(PROBE.format(tree=TREE))
    failures = []
    for name, (rows, signed, given, expected) in CASES.items():
        table = work / f"{name}.txt"
        table.write_text(f"# format file writer after signed unsigned described{rows}")
        out = read(args.cmake, work, name, table, signed, given)
        if not matches(expected, out):
            failures.append(f"{name}: expected [{expected}], got:\n{out}")

    # The tree's own table, signed, with names like the repositories' writer's: what the
    # release's build runs, in its order, and a signature beside each file signed.
    table = TREE / "cmake/release-files.txt"
    keyring = keyring_name(args.cmake, work)
    out = read(args.cmake, work, "tree", table, True,
               f"fn.sources,fn.repo,apt/dists/stable/Release,{keyring}.asc"
               "|apt/dists/stable/InRelease")
    for expected in (r"^writers: image source repositories sbom buildinfo assemble\n",
                     r"\n"
                     r"source fn-1[.]2[.]3[.]tar[.]gz \[sbom,buildinfo\]\n"
                     r"signature fn-1[.]2[.]3[.]tar[.]gz[.]asc \[\]\n",
                     r"\nsums SHA256SUMS \[\]\nsignature SHA256SUMS[.]asc \[\]\n",
                     rf"\nkeyring {re.escape(keyring)}[.]asc \[sbom,buildinfo\]\n",
                     r"\nrepository apt/dists/stable/Release \[\]\n",
                     r"\nsignature apt/dists/stable/InRelease \[\]\n"):
        if not re.search(expected, out):
            failures.append(f"the tree's table: expected [{expected}], got:\n{out}")

    # Unsigned, with the names the writer gives an unsigned release: no repository, nor what
    # sets one up, nor their writer.
    out = read(args.cmake, work, "tree-unsigned", table, False,
               "fn.sources,fn.repo,apt/dists/stable/Release|")
    if (not re.search(r"^writers: image source sbom buildinfo assemble\n", out)
            or re.search(r"(^|\n)(setup|keyring|repository|signature) ", out)):
        failures.append(f"the tree's table, unsigned: expected no repository, got:\n{out}")

    if failures:
        fail("\n".join(failures))
    print(f"The reader passes all {len(CASES)} tables of cases, and reads the tree's own")


def keyring_name(cmake: str, work: Path) -> str:
    """The keyring's name, as the modules give it (the tree's table names its files by it)."""
    probe = work / "keyring.cmake"
    probe.write_text(f'include("{TREE}/cmake/repository-layout.cmake")\n'
                     'message("keyring: ${fn_repository_keyring}")\n')
    said = re.search(r"keyring: (\S+)", run([cmake, "-P", probe]).stderr)
    if not said:
        fail("cmake/repository-layout.cmake names no keyring")
    return said.group(1)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--cmake", required=True)
    main(lambda: check(parser.parse_args()))
