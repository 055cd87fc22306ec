#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's tests of each artifact, from the manifest the release's build wrote, as the
lines of a CTest script (test/release-artifacts.cmake includes what this prints, when ctest
starts), each calling the functions of test/add-tests.cmake; and each artifact's record, what
its tests read of it, in WORK/records.
  release_runs_FILE        every artifact that holds a program, as a user unpacks it: the
                           notices its kind must carry, and the whole process suite
  release_signed_FILE      every .rpm, signed: its build's package but for the signature
  release_installs_FILE    every package installed as its users install it, and this machine's
                           .deb in Debian 11 too
  release_image_PLATFORM   each platform of the image: its program and notices
  release_keyring_lintian  the keyring's package, of a signed release, as lintian checks it

    release_artifacts.py --manifest=... --tables=... --dist=... --work=... --packs=...
                         --tests=... --version=... --cmake=... --runner=... [--skopeo=...]
                         [--lintian=...] [--native=...]
"""

import argparse
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import facts, main  # noqa: E402

# The notices a program of each kind must carry, as NOTICE=the file whose text it is: those of
# the C library the link puts into it. Glibc is linked dynamically, and its start files need
# none. musl is built from Debian's source package: its notice is that package's, from what was
# fetched of the version the build recorded.
NOTICES = {
    "glibc": "",
    "musl": "third-party/musl/copyright=FETCHED/musl_VERSION.debian.tar.xz!debian/copyright",
    "mingw": "third-party/mingw-w64/copyright=/usr/share/doc/mingw-w64-common/copyright",
    "wasi": "third-party/wasi-libc/copyright=/usr/share/doc/wasi-libc/copyright",
}


def call(function: str, *args) -> str:
    """A CTest script's line that calls FUNCTION with ARGS, each as CMake reads it whole."""
    return f"{function}(" + " ".join(f"[==[{arg}]==]" for arg in args) + ")"


def notices(program: dict) -> str:
    text = NOTICES[program["kind"]]
    if program["kind"] == "musl":
        source = program["sources"][0]
        text = text.replace("VERSION", source["version"]).replace("FETCHED", source["fetched"])
    return text


def matching(manifest: dict, format: str, regex: str) -> str:
    """The last file of FORMAT whose path matches REGEX, or ""."""
    found = [a["file"] for a in manifest["artifacts"]
             if a["format"] == format and re.search(regex, a["file"])]
    return found[-1] if found else ""


def tests(args) -> list[str]:
    manifest = json.loads(Path(args.manifest).read_text())
    tables = facts(args.tables)
    formats = {name: (license, check) for name, license, check in tables["format"]}
    deb_of = {target: deb for target, _, deb, _ in tables["target"]}
    keyring = tables["keyring"][0][0]
    signed = bool(manifest["signing_keys"])  # signed or not, as the release was configured
    image = next(a["file"] for a in manifest["artifacts"] if a["format"] == "oci")
    keyring_asc = matching(manifest, "keyring", r"\.asc$")
    dist, work, packs, here = (Path(p) for p in (args.dist, args.work, args.packs, args.tests))
    (work / "records").mkdir(parents=True, exist_ok=True)
    lines, added = [], []

    def add(function: str, name: str, *rest) -> None:
        lines.append(call(function, name, *rest))
        added.append(name)

    for artifact in manifest["artifacts"]:
        file, format, target = artifact["file"], artifact["format"], artifact["target"]
        if format == "oci" or not artifact["programs"]:
            continue  # the image: by platform, below; the rest hold no program
        record = work / "records" / f"{file}.json"
        record.write_text(json.dumps(artifact, indent=2) + "\n")
        program = artifact["programs"][0]
        license, check = formats[format]
        add("fn_skippable_test", f"release_runs_{file}", args.python, "-B", here / "artifact.py",
            f"--artifact={dist}/{file}", f"--license={license}", f"--record={record}",
            f"--notices={notices(program)}", f"--runner={args.runner}", f"--work={work}/{file}")
        lines.append(call("set_tests_properties", f"release_runs_{file}", "PROPERTIES",
                          "FIXTURES_SETUP", "unpacked"))
        if check != "-":
            keyed = [f"-DKEYRING={dist}/{keyring_asc}"] if signed else []
            add("fn_package_test", f"release_installs_{file}", dist / file, format, target,
                record, work / f"installed-{file}", *keyed)
        # Signed, an .rpm is the package its build packed but for its signature.
        if format == "rpm" and not signed:
            add("fn_skipped_test", f"release_signed_{file}", "a signed release (FN_SIGNING_KEY)")
        elif format == "rpm":
            add("fn_skippable_test", f"release_signed_{file}", args.python, "-B",
                here / "rpm_signature.py", dist / file, packs / target / "unsigned" / file)
        if format == "deb" and args.native and deb_of[target] == args.native:
            add("fn_bullseye_test", f"release_installs_{file}_bullseye", dist / file)

        if artifact["platform"]:
            name = f"release_image_{artifact['platform'].replace('/', '-')}"
            if not args.skopeo:
                add("fn_skipped_test", name, "skopeo")
                continue
            add("fn_skippable_test", name, args.python, "-B", here / "image.py", "platform",
                f"--image={dist}/{image}", f"--version={args.version}", f"--work={work}/{name}",
                f"--platform={artifact['platform']}", f"--archive={dist}/{file}",
                f"--record={record}", f"--runner={args.runner}",
                f"--unpacked={work}/{image}/{artifact['platform'].replace('/', '-')}",
                f"--artifact-script={here}/artifact.py",
                f"--notices={notices(program)}")
            lines.append(call("set_tests_properties", name, "PROPERTIES", "FIXTURES_SETUP",
                              "unpacked"))

    # The keyring's package, which only a signed release has.
    keyring_deb = matching(manifest, "repository", rf"/{re.escape(keyring)}_[^/]*\.deb$")
    if not args.lintian:
        add("fn_skipped_test", "release_keyring_lintian", "lintian")
    elif not signed:
        add("fn_skippable_test", "release_keyring_lintian", args.cmake, "-E", "echo",
            "skipped: the release is unsigned, and has no keyring package")
    elif not keyring_deb:
        add("add_test", "release_keyring_lintian", "sh", "-c", 'echo "$1"; exit 1', "-",
            "The release is signed, but its manifest names no keyring package")
    else:
        add("add_test", "release_keyring_lintian", args.lintian, "--fail-on", "error,warning",
            dist / keyring_deb)

    # Only where the release was made: release_files is the fixture of every test of it.
    lines.append(call("set_tests_properties", *added, "PROPERTIES", "FIXTURES_REQUIRED",
                      "release"))
    return lines


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("manifest", "tables", "dist", "work", "packs", "tests", "version", "cmake",
                   "python", "runner"):
        parser.add_argument(f"--{option}", required=True)
    for option in ("skopeo", "lintian", "native"):
        parser.add_argument(f"--{option}", default="")
    main(lambda: print("\n".join(tests(parser.parse_args()))))
