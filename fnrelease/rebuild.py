# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A release of fn compared with its rebuild from the source archive.

    python3 -m fnrelease.rebuild commit ARCHIVE
        prints the commit a `git archive` of fn is of, as git get-tar-commit-id reads it
    python3 -m fnrelease.rebuild configure --settings=REBUILD_JSON --against=FOLDER
            --archive=ARCHIVE [--buildinfo=FILE] [--commit=ID] --version=VERSION --prefix=PREFIX
            --rebuilt=FOLDER --manifest=RELEASE_JSON --source=TREE --target=TRIPLET=IMAGE...
            [--rebuild=TRIPLET]... --packed=TRIPLET=FORMAT=FILE... --signed=FILE --unsigned=FILE
        for cmake/rebuild.cmake: writes REBUILD_JSON, what the comparison needs (the release's
        own files, signed and unsigned, as configure read them: fnrelease.manifest.own_entries),
        and prints the
        commit the rebuild is of (ID, or the archive's) and the release's time, as its .buildinfo
        records it (empty without one), a line each
    python3 -m fnrelease.rebuild compare REBUILD_JSON [--against FOLDER]
        compares the release in FOLDER (by default the one the rebuild was configured with) with
        the rebuild that cmake/rebuild.cmake describes in REBUILD_JSON; exits 1 naming each file
        that differs, is missing or is no file of the release

Every file of the release is compared or left out, with why: which formats are which comes
from the tables, as REBUILD_JSON lists them, never from a file's name.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
from pathlib import Path

from fnrelease.manifest import own_entries
from fnrelease.tools import sha256, unglobbed

# The formats of the release's own files that are its signatures and what they sign, which the
# rebuild, having no key, does not make.
SIGNED_FORMATS = {
    "signature": "a signature, which only the release's key makes (gpgv checks it: "
                 "docs/release.md)",
    "sums": "the sums that the release's key signs, of the files compared here",
}


def source_commit(archive):
    """The commit id of a `git archive`: the comment of its pax global header."""
    with tarfile.open(archive) as tar:
        tar.next()  # the global header is read with the first member
        comment = tar.pax_headers.get("comment", "")
    if not re.fullmatch(r"[0-9a-f]{40}|[0-9a-f]{64}", comment):
        raise SystemExit(f"{archive} is no git archive: its pax header names no commit")
    return comment


def rpm_digests(path):
    """What an .rpm is made of, without its signature header: its header's and payload's."""
    rpm = shutil.which("rpm")
    if not rpm:
        raise SystemExit("comparing an .rpm needs rpm (Debian: rpm)")
    with unglobbed(path) as package:  # rpm expands globs in its arguments
        out = subprocess.run([rpm, "-qp", "--nosignature", "--nodigest", "--qf",
                              "%{SHA256HEADER} %{PAYLOADDIGEST}", package],
                             capture_output=True, text=True, check=True)
    digests = out.stdout.strip()
    if not re.fullmatch(r"[0-9a-f]+ [0-9a-f]+", digests):
        raise SystemExit(f"rpm gives no digests of {path}: {digests!r}")
    return digests


def same_bytes(release, rebuilt):
    if sha256(release) == sha256(rebuilt):
        return None
    return "differs"


def same_rpm(release, rebuilt):
    if rpm_digests(release) == rpm_digests(rebuilt):
        return None
    return "differs in its header or payload"


def buildinfo_fields(text):
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            fields[name].append(line)
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = [value]
    return fields


class Rebuild:
    def __init__(self, settings, against):
        self.settings = settings
        self.against = against
        self.rebuilt = settings["rebuilt"]
        with open(settings["manifest"]) as f:
            self.manifest = json.load(f)
        self.made = {a["file"]: a for a in self.manifest["artifacts"]}
        self.targets = {t["triplet"]: t for t in settings["targets"]}
        self.not_rebuilt = [t for t, row in self.targets.items() if not row["rebuilt"]]
        # Every file a release of this version may hold: the targets', a signed release's own.
        self.known = {e["file"]: e for e in settings["packed"]}
        unsigned = {e["file"] for e in settings["unsigned"]}
        for entry in settings["signed"]:
            entry = dict(entry, signed_only=entry["file"] not in unsigned)
            self.known.setdefault(entry["file"], entry)
        self.by_name = {e["file"]: e for e in settings["packed"]}
        self.results = []   # (file, verdict, note): verdict matches, left out, DIFFERS
        self.warnings = []
        self.remarks = []
        # (SHA-256, size) of each file of the release that matches the rebuilt one as its
        # format compares it, not byte for byte (a signed .rpm), -> the rebuilt one's
        self.equivalent = {}

    def release_files(self):
        for top, dirs, files in os.walk(self.against):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(top, name)
                yield os.path.relpath(path, self.against).replace(os.sep, "/")

    def signed(self, present):
        return any(self.known.get(f, {}).get("format") == "signature" for f in present)

    def note(self, file, verdict, why=""):
        self.results.append((file, verdict, why))

    def compare_as(self, file, fmt, rebuilt_file=None):
        """The release's FILE and the rebuilt one compared as their format is."""
        rebuilt_file = rebuilt_file or file
        ours = os.path.join(self.rebuilt, rebuilt_file)
        theirs = os.path.join(self.against, file)
        if not os.path.isfile(ours):
            self.note(file, "DIFFERS", "the rebuild made no such file")
            return
        if fmt == "rpm":
            fault = same_rpm(theirs, ours)
            if not fault:
                self.equivalent[(sha256(theirs), os.path.getsize(theirs))] = (
                    sha256(ours), os.path.getsize(ours))
            why = "by its header and payload digests (rpm's signature header is not rebuilt)"
        else:
            fault = same_bytes(theirs, ours)
            why = ""
        if fault:
            self.note(file, "DIFFERS", fault)
        else:
            self.note(file, "matches", why)

    def describing(self, text):
        """The release's SBOM or .buildinfo, with the sums and sizes of each file that matches
        its rebuilt one but not byte for byte (a signed .rpm) replaced by the rebuilt one's."""
        replaced = text
        for (sum_, size), (ours, our_size) in self.equivalent.items():
            replaced = replaced.replace(f"{sum_} {size} ", f"{ours} {our_size} ")
            replaced = replaced.replace(sum_, ours)
        return replaced, replaced != text

    def compare_describing(self, file, fmt, keyed):
        """The SBOM or the .buildinfo, which describe the files by their sums: of a signed
        release, but for what they say of KEYED, the files only its key makes."""
        ours = os.path.join(self.rebuilt, file)
        theirs_path = os.path.join(self.against, file)
        if not os.path.isfile(ours):
            self.note(file, "DIFFERS", "the rebuild made no such file")
            return
        with open(theirs_path, encoding="utf-8", errors="surrogateescape") as f:
            theirs, replaced = self.describing(f.read())
        with open(ours, encoding="utf-8", errors="surrogateescape") as f:
            made = f.read()
        keyed = sorted(k for k in keyed if k in theirs)
        notes = []
        if replaced:
            notes.append("with the rebuilt sums of the files that match but for their "
                         "signatures")
        if keyed:
            notes.append("but for what it says of " + ", ".join(keyed) + ", which the key made")
        if fmt == "buildinfo":
            # The tools it records are this machine's: a difference there is a warning.
            a, b = buildinfo_fields(theirs), buildinfo_fields(made)
            for fields in (a, b):
                fields.pop("Installed-Build-Depends", None)
                fields["Checksums-Sha256"] = [line for line in fields.get("Checksums-Sha256", [])
                                              if line.split()[-1:] not in [[k] for k in keyed]]
            same = a == b
            notes.append("but for the tools it records (see below)")
        elif keyed:
            try:
                a, b = json.loads(theirs), json.loads(made)
            except ValueError:
                self.note(file, "DIFFERS", "is no JSON")
                return
            refs = {f"artifact:{k}" for k in keyed}
            a["components"] = [c for c in a["components"] if c.get("bom-ref") not in refs]
            a["dependencies"] = [d for d in a["dependencies"] if d.get("ref") not in refs]
            same = a == b
        else:
            same = theirs == made
        if same and theirs != made:
            # What describes it then sums the rebuilt one.
            self.equivalent[(sha256(theirs_path), os.path.getsize(theirs_path))] = (
                sha256(ours), os.path.getsize(ours))
        self.note(file, "matches" if same else "DIFFERS", ", ".join(notes or ["differs"]))

    def compare_source(self, file):
        """The source archive is what the rebuild was made from: each of its files is the
        tree's."""
        prefix = self.settings["prefix"] + "/"
        source = self.settings["source"]
        faults = []
        with tarfile.open(os.path.join(self.against, file)) as tar:
            for member in tar:
                if member.name == prefix.rstrip("/") and member.isdir():
                    continue
                if not member.name.startswith(prefix):
                    faults.append(f"{member.name} is outside {prefix}")
                    continue
                path = os.path.join(source, member.name[len(prefix):])
                if member.isfile():
                    here = None
                    if os.path.isfile(path) and not os.path.islink(path):
                        with open(path, "rb") as f:
                            here = f.read()
                    if here != tar.extractfile(member).read():
                        faults.append(member.name)
                    elif bool(member.mode & 0o100) != os.access(path, os.X_OK):
                        faults.append(f"{member.name} (its mode)")
                elif member.issym():
                    if not os.path.islink(path) or os.readlink(path) != member.linkname:
                        faults.append(member.name)
        if faults:
            self.note(file, "DIFFERS", "the tree rebuilt is not its contents: "
                      + ", ".join(faults[:5]) + (" ..." if len(faults) > 5 else ""))
        else:
            self.note(file, "matches", "the tree rebuilt is its contents, of commit "
                      + self.settings["commit"])

    def tools(self, present):
        """Where this machine's tools are not those the release's .buildinfo and SBOM record."""
        named = [f for f in present if self.known.get(f, {}).get("format") == "buildinfo"]
        differ = []
        query = shutil.which("dpkg-query")
        for file in named:
            with open(os.path.join(self.against, file), encoding="utf-8",
                      errors="surrogateescape") as f:
                fields = buildinfo_fields(f.read())
            for line in fields.get("Installed-Build-Depends", [])[1:]:
                m = re.match(r"\s*(\S+) \(= ([^)]+)\)", line)
                if not m:
                    continue
                package, version = m.groups()
                here = None
                if query:
                    out = subprocess.run([query, "-W", "-f=${Version}", package],
                                         capture_output=True, text=True)
                    here = out.stdout.strip() if out.returncode == 0 else None
                if here != version:
                    differ.append(f"{package} {version} (here: {here or 'not installed'})")
        # What the links took that no installed package is, musl's source package among them.
        sboms = [f for f in present if self.known.get(f, {}).get("format") == "sbom"]
        for file in sboms:
            ours = os.path.join(self.rebuilt, file)
            if not os.path.isfile(ours):
                continue
            built = {}
            for path, side in ((os.path.join(self.against, file), 0), (ours, 1)):
                try:
                    with open(path, encoding="utf-8", errors="surrogateescape") as f:
                        bom = json.load(f)
                except ValueError:
                    self.warnings.append(f"{path} is no JSON: what it names is not read")
                    continue
                for component in bom.get("components", []):
                    for library in component.get("components", []):
                        if "arch=source" in library.get("purl", ""):
                            built.setdefault(library["name"], [None, None])[side] = \
                                library["version"]
            for name, (theirs, here) in sorted(built.items()):
                if here and theirs and theirs != here:
                    differ.append(f"{name} {theirs} (built here: {here})")
        if not query:
            self.warnings.append("no dpkg-query: this machine's tools are not compared with "
                                 "those the .buildinfo records")
        if differ:
            self.warnings.append("this machine's tools differ from those the release was made "
                                 "with:\n    " + "\n    ".join(differ))
        elif named and query:
            self.remarks.append("this machine's tools are those the release's .buildinfo and "
                                "SBOM record")

    def run(self):
        present = list(self.release_files())
        signed = self.signed(present)
        images = [t for t, row in self.targets.items() if row["image"]]
        images_missing = [t for t in images if t in self.not_rebuilt]
        later = []
        for file in present:
            entry = self.known.get(file)
            if entry is None:
                self.note(file, "DIFFERS", f"no file of fn {self.settings['version']}'s release")
                continue
            fmt = entry["format"]
            target = entry.get("target")
            if fmt in SIGNED_FORMATS:
                self.note(file, "left out", SIGNED_FORMATS[fmt])
            elif fmt == "repository":
                self.repository(file, entry, signed)
            elif entry.get("signed_only"):
                self.note(file, "left out", "made from the release's key, which the rebuild "
                          "has not")
            elif target:
                if target in self.not_rebuilt:
                    self.note(file, "left out", f"of {target}, not rebuilt")
                else:
                    self.compare_as(file, fmt)
            elif fmt == "source":
                self.compare_source(file)
            elif fmt in ("sbom", "buildinfo"):
                later.append((file, fmt))  # once the sums of what they describe are known
            elif fmt == "oci" and images_missing:
                self.note(file, "left out", "holds the programs of targets not rebuilt: "
                          + " ".join(images_missing))
            else:
                self.compare_as(file, fmt)
        keyed = [f for f in present if self.known.get(f, {}).get("signed_only")]
        # What is described by another first, so that its sums are known to it.
        later.sort(key=lambda later: not self.known[later[0]].get("described_by"))
        for file, fmt in later:
            if self.not_rebuilt:
                self.note(file, "left out", "describes the files of targets not rebuilt")
            else:
                self.compare_describing(file, fmt, keyed)
        # What the rebuild made, the release must hold: but for what needs every target.
        for file in self.made:
            if file not in present and not (self.not_rebuilt and
                                            self.made[file]["format"] == "repository"):
                self.note(file, "DIFFERS", "missing from the release")
        self.tools(present)
        return self.report()

    def repository(self, file, entry, signed):
        """A repository's copy of a package is compared as that package (with the rebuild's
        copy, or its package where it made no repositories); its indexes, where the release is
        unsigned and every target is rebuilt."""
        package = self.by_name.get(os.path.basename(file))
        if package:
            if package["target"] in self.not_rebuilt:
                self.note(file, "left out", f"of {package['target']}, not rebuilt")
            elif os.path.isfile(os.path.join(self.rebuilt, file)):
                self.compare_as(file, package["format"])
            else:
                self.compare_as(file, package["format"], package["file"])
        elif entry.get("signed_only"):
            self.note(file, "left out", "made from the release's key, which the rebuild "
                      "has not")
        elif signed:
            self.note(file, "left out", "an index of the signed repositories, which names what "
                      "the release's key made")
        elif self.not_rebuilt:
            self.note(file, "left out", "an index of the packages of targets not rebuilt too")
        else:
            self.compare_as(file, "repository")

    def report(self):
        s = self.settings
        rebuilt = [t for t in self.targets if t not in self.not_rebuilt]
        print(f"fn {s['version']}, commit {s['commit']}, in {self.against}, rebuilt for "
              + " ".join(rebuilt))
        if self.not_rebuilt:
            print("not rebuilt: " + " ".join(self.not_rebuilt)
                  + " (their files, the SBOM, the .buildinfo and the repositories' indexes are "
                    "left out" + (", and the image" if any(
                        self.targets[t]["image"] for t in self.not_rebuilt) else "") + ")")
        width = max((len(v) for _, v, _ in self.results), default=0)
        for file, verdict, why in self.results:
            print(f"  {verdict:<{width}}  {file}" + (f": {why}" if why else ""))
        for remark in self.remarks:
            print(remark)
        for warning in self.warnings:
            print(f"warning: {warning}")
        counts = {}
        for _, verdict, _ in self.results:
            counts[verdict] = counts.get(verdict, 0) + 1
        print(", ".join(f"{n} {v}" for v, n in sorted(counts.items())))
        failed = [f for f, v, _ in self.results if v == "DIFFERS"]
        if failed:
            print("The rebuild does not match the release: " + ", ".join(failed))
            return 1
        return 0


def release_epoch(buildinfo):
    """The release's time, as its .buildinfo records it: what the rebuild takes for
    SOURCE_DATE_EPOCH."""
    with open(buildinfo, encoding="utf-8", errors="surrogateescape") as f:
        environment = buildinfo_fields(f.read()).get("Environment", [])
    for line in environment:
        found = re.fullmatch(r' SOURCE_DATE_EPOCH="([0-9]+)"', line)
        if found:
            return found.group(1)
    return ""


def configure(args):
    """What the comparison needs, in REBUILD_JSON: every file a release of this version may
    hold, with its format, each target's and its image platform, as the tables name them (a
    signed release's own files, and an unsigned one's, which are those made without a key),
    where the rebuild is and what it is of. The commit is read again at each configure: a
    rebuild configured against another release is of that one's."""
    commit = args.commit or source_commit(args.archive)
    epoch = release_epoch(args.buildinfo) if args.buildinfo and os.path.isfile(args.buildinfo) \
        else ""
    targets = []
    for option in args.target:
        triplet, image = option.split("=", 1)
        targets.append({"triplet": triplet, "image": None if image == "-" else image,
                        "rebuilt": triplet in args.rebuild})
    packed = []
    for option in args.packed:
        triplet, format, file = option.split("=", 2)
        packed.append({"file": file, "format": format, "target": triplet})
    settings = {"version": args.version, "commit": commit, "against": args.against,
                "rebuilt": args.rebuilt, "manifest": args.manifest, "source": args.source,
                "prefix": args.prefix, "targets": targets, "packed": packed,
                "signed": own_entries(Path(args.signed).read_text(encoding="utf-8")),
                "unsigned": own_entries(Path(args.unsigned).read_text(encoding="utf-8"))}
    with open(args.settings, "w", encoding="utf-8") as f:
        f.write(json.dumps(settings, indent=2) + "\n")
    print(commit)
    print(epoch)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m fnrelease.rebuild")
    commands = parser.add_subparsers(dest="command", required=True)
    commit = commands.add_parser("commit")
    commit.add_argument("archive")
    compare = commands.add_parser("compare")
    compare.add_argument("settings")
    compare.add_argument("--against")
    settings = commands.add_parser("configure")
    for option in ("settings", "against", "archive", "version", "prefix", "rebuilt", "manifest",
                   "source", "signed", "unsigned"):
        settings.add_argument(f"--{option}", required=True)
    settings.add_argument("--buildinfo")
    settings.add_argument("--commit")
    for option in ("target", "rebuild", "packed"):
        settings.add_argument(f"--{option}", action="append", default=[])
    args = parser.parse_args(argv)
    if args.command == "commit":
        print(source_commit(args.archive))
        return 0
    if args.command == "configure":
        configure(args)
        return 0
    with open(args.settings) as f:
        settings = json.load(f)
    return Rebuild(settings, args.against or settings["against"]).run()


if __name__ == "__main__":
    sys.exit(main())
