# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""What a musl build's configure does when apt's index offers another musl than the pinned one.

Debian's musl (the pinned source, as the build fetched it) is re-versioned with dch, built as a
source package, indexed by apt-ftparchive in a local repository that offers that version alone,
and given to apt through APT_CONFIG (its own sources, lists and state). Then fn is configured
for TARGET, each time with a cache of its own:
  - with an empty cache, configure stops at once, saying where the pinned source can be had and
    how to move on (and refuses an override without its checksum, or with another), or, where
    apt has no deb-src entry, how to add it;
  - with a cache whose pinned .dsc is not Debian's, configure refuses it;
  - with FN_MUSL_VERSION and FN_MUSL_SHA256 naming the other version, musl and fn are built, and
    the build records that version for the notices, SBOM and .buildinfo;
  - with the pinned source in the cache, musl and fn are built without the index offering it.

  python3 -m fnrelease.musl_index --source TREE --pinned FOLDER --work FOLDER
      --cmake CMAKE --target TARGET [--generator NAME]
"""

import argparse
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

from fnrelease.tools import sha256

OTHER = "+fn1"  # what the local index offers: the pinned version, re-versioned


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kwargs)


def local_index(pinned_dsc, version, other, repo):
    """A repository in REPO offering musl OTHER alone, re-versioned from PINNED_DSC."""
    os.makedirs(repo)
    unpacked = os.path.join(repo, "musl")
    run(["dpkg-source", "--no-check", "-x", pinned_dsc, unpacked])
    upstream = version.rsplit("-", 1)[0]
    for name in os.listdir(os.path.dirname(pinned_dsc)):
        if name.startswith(f"musl_{upstream}.orig"):
            shutil.copy(os.path.join(os.path.dirname(pinned_dsc), name), repo)
    env = dict(os.environ, DEBFULLNAME="fn tests", DEBEMAIL="tests@fn.invalid", LC_ALL="C")
    run(["dch", "--newversion", other, "--distribution", "bookworm", "--force-distribution",
         "--check-dirname-level", "0", "A version the index offers in place of the pinned one."],
        cwd=unpacked, env=env)
    run(["dpkg-source", "-b", "musl"], cwd=repo, env=env)
    shutil.rmtree(unpacked)
    with open(os.path.join(repo, "Sources"), "w") as out:
        subprocess.run(["apt-ftparchive", "sources", "."], cwd=repo, stdout=out, check=True)
    with open(os.path.join(repo, "Release"), "w") as out:
        subprocess.run(["apt-ftparchive", "release", "."], cwd=repo, stdout=out, check=True)
    return sha256(os.path.join(repo, f"musl_{other}.dsc"))


def apt_config(repo, apt):
    """An apt of its own, whose one source is REPO (if any): the file for APT_CONFIG."""
    for folder in ("lists/partial", "cache/archives/partial", "parts", "sources.list.d",
                   "preferences.d", "trusted.gpg.d"):
        os.makedirs(os.path.join(apt, folder))
    open(os.path.join(apt, "status"), "w").close()
    # The test's own repository, unsigned: what configure builds on is held to a checksum.
    with open(os.path.join(apt, "sources.list"), "w") as f:
        if repo:
            f.write(f"deb-src [trusted=yes] file:{repo} ./\n")
    config = os.path.join(apt, "apt.conf")
    user = pwd.getpwuid(os.getuid()).pw_name
    with open(config, "w") as f:
        f.write(f'''Dir::State "{apt}";
Dir::State::Lists "{apt}/lists";
Dir::State::status "{apt}/status";
Dir::Cache "{apt}/cache";
Dir::Etc::SourceList "{apt}/sources.list";
Dir::Etc::SourceParts "{apt}/sources.list.d";
Dir::Etc::PreferencesParts "{apt}/preferences.d";
Dir::Etc::TrustedParts "{apt}/trusted.gpg.d";
APT::Sandbox::User "{user}";
''')
    run(["apt-get", "update"], env=dict(os.environ, APT_CONFIG=config, LC_ALL="C"))
    return config


def configure(args, build, cache, config, *defines):
    """Configures fn for the target in BUILD, with CACHE as the user's cache: (status, output)."""
    shutil.rmtree(build, ignore_errors=True)
    env = dict(os.environ, APT_CONFIG=config, XDG_CACHE_HOME=cache)
    command = [args.cmake, "-S", args.source, "-B", build,
               f"-DCMAKE_TOOLCHAIN_FILE={args.source}/cmake/cross.cmake",
               f"-DFN_TARGET={args.target}", "-DBUILD_TESTING=OFF", "-DCMAKE_BUILD_TYPE=Release"]
    if args.generator:
        command += ["-G", args.generator]
    start = time.monotonic()
    done = subprocess.run(command + list(defines), env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    print(f"  configure took {time.monotonic() - start:.1f} s")
    # The message as one text: CMake breaks its lines and indents them.
    said = re.sub(r"\s+", " ", done.stdout)
    return done.returncode, said, done.stdout


def main():
    parser = argparse.ArgumentParser()
    for option in ("source", "pinned", "work", "cmake", "target"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--generator", default="")
    args = parser.parse_args()

    needs = {"dch": "devscripts", "dpkg-source": "dpkg-dev", "apt-ftparchive": "apt-utils",
             "apt-get": "apt", "apt-cache": "apt"}
    missing = [f"{tool} (Debian: {package})" for tool, package in needs.items()
               if not shutil.which(tool)]
    if missing:
        print("skipped: needs " + ", ".join(missing))
        return 0
    version = re.search(r"^set\(fn_musl_version ([^ )]+)\)",
                        open(f"{args.source}/cmake/musl-version.cmake").read(), re.M)[1]
    pinned_sha = re.search(r"^set\(fn_musl_sha256 ([0-9a-f]+)\)",
                           open(f"{args.source}/cmake/musl-version.cmake").read(), re.M)[1]
    pinned_dsc = os.path.join(args.pinned, f"musl_{version}.dsc")
    other = version + OTHER
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    failures = []

    def expect(case, condition, said):
        if not condition:
            failures.append(f"{case}:\n{said}")

    # apt reads its repository by path, unquoted, and as its sandbox user: a plain folder here.
    with tempfile.TemporaryDirectory(prefix="fn-musl-index-") as tmp:
        os.chmod(tmp, 0o755)
        repo = os.path.join(tmp, "repo")
        other_sha = local_index(pinned_dsc, version, other, repo)
        config = apt_config(repo, os.path.join(tmp, "apt"))
        no_sources = apt_config(None, os.path.join(tmp, "apt-without-sources"))

        # Configure stops, before musl is built, and says what to do.
        override = f"-DFN_MUSL_VERSION={other}"
        stops = [
            ("empty cache, the index offering another version", config, [],
             [f"musl {version}, which ", "no longer offers (it offers " + other + ")",
              f"https://snapshot.debian.org/package/musl/{version}/",
              f"{args.work}/empty/cache/fn/musl_{version}/",
              f"-DFN_MUSL_VERSION={other} -DFN_MUSL_SHA256={other_sha}"]),
            ("an override without its checksum", config, [override],
             [f"FN_MUSL_VERSION={other} needs FN_MUSL_SHA256", f"-DFN_MUSL_SHA256={other_sha}"]),
            ("an override with another checksum", config,
             [override, f"-DFN_MUSL_SHA256={pinned_sha}"],
             [f"offers another musl {other}", f"not the {pinned_sha} that FN_MUSL_SHA256 gives"]),
            ("an override of a version the index does not offer", config,
             [f"-DFN_MUSL_VERSION={version}+fn2", f"-DFN_MUSL_SHA256={other_sha}"],
             ["does not offer (it offers " + other + ")"]),
            ("empty cache, and apt without a deb-src entry", no_sources, [],
             ["You must put some 'deb-src' URIs", "apt needs the deb-src entry of",
              "/etc/apt/sources.list.d/ apt-get update",
              f"https://snapshot.debian.org/package/musl/{version}/"]),
        ]
        for number, (case, apt, defines, messages) in enumerate(stops):
            print(f"{case}:")
            place = os.path.join(args.work, "empty" if number == 0 else f"stop{number}")
            status, said, log = configure(args, os.path.join(place, "build"),
                                          os.path.join(place, "cache"), apt, *defines)
            expect(case, status != 0, log)
            # What it said, for the log to show.
            print(re.sub(r"(?s).*?CMake Error at [^\n]*\n(.*?)Call Stack.*", r"\1", log))
            for message in messages:
                expect(f"{case}: says {message!r}", message in said, log)
            expect(f"{case}: stops before musl is built", "Building musl" not in said, log)

        # A pinned .dsc in the cache that is not Debian's is refused.
        case = "a cache whose pinned .dsc is another"
        print(f"{case}:")
        store = os.path.join(args.work, "tampered", "cache", "fn", f"musl_{version}")
        shutil.copytree(args.pinned, store)
        with open(os.path.join(store, f"musl_{version}.dsc"), "a") as f:
            f.write("\n")
        status, said, log = configure(args, os.path.join(args.work, "tampered", "build"),
                                      os.path.join(args.work, "tampered", "cache"), config)
        expect(case, status != 0 and f"is not Debian's musl {version}" in said
               and f"not the {pinned_sha} that" in said, log)

        # Built on: the other version, deliberately; the pinned one, from the cache alone.
        built = [
            ("the override, from the index", "override",
             [override, f"-DFN_MUSL_SHA256={other_sha}"], other, None),
            ("the pinned version, from the cache", "cached", [], version, args.pinned),
        ]
        for case, place, defines, musl, cached in built:
            print(f"{case}:")
            cache = os.path.join(args.work, place, "cache")
            if cached:
                shutil.copytree(cached, os.path.join(cache, "fn", f"musl_{version}"))
            build = os.path.join(args.work, place, "build")
            status, said, log = configure(args, build, cache, config, *defines)
            expect(f"{case}: configures", status == 0
                   and f"Building musl {musl} for {args.target}" in said, log)
            if status != 0:
                continue
            start = time.monotonic()
            done = subprocess.run([args.cmake, "--build", build, "--config", "Release",
                                   "--target", "fn", "fn_provenance"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(f"  fn built in {time.monotonic() - start:.1f} s")
            expect(f"{case}: builds fn", done.returncode == 0, done.stdout)
            # What the notices, the SBOM and the .buildinfo take musl's version from.
            with open(os.path.join(build, "source-packages.txt")) as f:
                recorded = f.read()
            expect(f"{case}: records musl {musl}", f"|musl|{musl}|" in recorded, recorded)
            with open(os.path.join(build, "components.txt")) as f:
                recorded = f.read()
            expect(f"{case}: the link took musl {musl}",
                   re.search(rf"^musl\|musl\|{re.escape(musl)}\|source\|", recorded, re.M),
                   recorded)
            fetched = os.path.join(cache, "fn", f"musl_{musl}", f"musl_{musl}.dsc")
            expect(f"{case}: the cache keeps it", os.path.exists(fetched), fetched)

    for failure in failures:
        print(f"FAILED: {failure}\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
