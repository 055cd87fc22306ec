#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Checks the release's container image as users get it. MODE:
  index      skopeo reads the index and each manifest, and each config names its platform,
             which are exactly PLATFORMS (apart by commas)
  docker     skopeo converts it to a docker-archive that `docker load` takes, tagged fn:VERSION
  platform   the layer of PLATFORM holds exactly the program and the notices of ARCHIVE, and
             the program passes the process suite (ARTIFACT_SCRIPT, as RECORD says it runs)
  runc       the linux/amd64 image runs under runc, from the bundle umoci makes of it: exactly
             fn() and exit 0 into a pipe, a file and /dev/full, as user 65534

    image.py MODE --image=fn-V-oci.tar --version=... --work=... [--platforms=... |
             --platform=... --archive=... --record=... --notices=... --runner=...
             --artifact-script=... --unpacked=...]    (release_image_*)
"""

import argparse
import json
import os
import re
import secrets
import shutil
import sys
import tarfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run, skip  # noqa: E402


def platform_args(platform: str) -> list[str]:
    """skopeo's options that choose the platform os/arch[/variant]."""
    os_, arch, *variant = platform.split("/")
    return ["--override-os", os_, "--override-arch", arch] + (
        ["--override-variant", variant[0]] if variant else [])


def platform_of(record: dict) -> str:
    return "/".join([record["os"], record["architecture"]]
                    + ([record["variant"]] if "variant" in record else []))


def files(root: Path) -> list[str]:
    return sorted(str((Path(folder) / name).relative_to(root))
                  for folder, _, names in os.walk(root) for name in names)


def index(args, ref: str) -> None:
    found = []
    manifests = json.loads(run(["skopeo", "inspect", "--raw", ref]).stdout)["manifests"]
    for entry in manifests:
        platform = platform_of(entry["platform"])
        found.append(platform)
        config = json.loads(run(["skopeo", *platform_args(platform), "inspect", "--config",
                                 ref]).stdout)
        if platform_of(config) != platform:
            fail(f"The manifest for {platform} has a config for {platform_of(config)}")
        user, entrypoint = config["config"]["User"], config["config"]["Entrypoint"][0]
        if user != "65534:65534" or entrypoint != "/usr/bin/fn":
            fail(f"{platform}: user {user}, entrypoint {entrypoint}")
    if sorted(found) != sorted(args.platforms.split(",")):
        fail(f"The image index has {sorted(found)}, not {sorted(args.platforms.split(','))}")
    print(f"{args.image}: {len(manifests)} platforms, each config naming its own: "
          f"{';'.join(sorted(found))}")


def docker(args, ref: str, work: Path) -> None:
    run(["skopeo", "copy", "--quiet", ref,
         f"docker-archive:{work}/fn.docker.tar:fn:{args.version}"])
    with tarfile.open(work / "fn.docker.tar") as archive:
        archive.extractall(work / "docker")
    text = (work / "docker/manifest.json").read_text()
    manifest = json.loads(text)[0]
    tag, config, layer = manifest["RepoTags"][0], manifest["Config"], manifest["Layers"][0]
    if (not re.match(rf"^(docker\.io/library/)?fn:{re.escape(args.version)}$", tag)
            or not (work / "docker" / config).exists() or not (work / "docker" / layer).exists()):
        fail(f"The docker-archive's manifest.json is not what docker load reads:\n{text}")
    print(f"docker-archive: {tag}, config {config}, layer {layer}")


def platform(args, ref: str, work: Path) -> None:
    # The image's filesystem, unpacked as a runtime would, beside the archive's files.
    run(["skopeo", *platform_args(args.platform), "copy", "--quiet", ref, f"dir:{work}/image"])
    layers = json.loads((work / "image/manifest.json").read_text())["layers"]
    if len(layers) != 1:
        fail(f"The {args.platform} image has {len(layers)} layers, not one")
    layer = work / "image" / layers[0]["digest"].removeprefix("sha256:")
    with tarfile.open(layer) as archive:
        archive.extractall(work / "root")
    found = files(work / "root")
    with tarfile.open(args.archive) as archive:
        archive.extractall(work / "archive")
    wanted = sorted(re.sub(r"^fn-[^/]+/", "usr/", path)  # the archive's top folder
                    for path in files(work / "archive")
                    if re.search(r"/(bin/fn|share/doc/fn/(LICENSE|third-party/.*))$", path))
    if found != wanted:
        fail(f"The {args.platform} image holds {found}, not {wanted}")
    # The layer, as an archive, through the same test as every artifact.
    shutil.copyfile(layer, work / "layer.tar.gz")
    done = run([sys.executable, "-B", args.artifact_script, f"--artifact={work}/layer.tar.gz",
                "--license=-", f"--record={args.record}", f"--notices={args.notices}",
                f"--runner={args.runner}", f"--work={args.unpacked}"])
    print(done.stdout + done.stderr)  # with a skip's marker


def in_runc(args, ref: str, work: Path) -> None:
    runc = shutil.which("runc", path=f"{os.environ.get('PATH', '')}:/usr/sbin:/sbin")
    if not runc or os.getuid() != 0:
        skip("needs runc (Debian: runc), run as root")
    run(["skopeo", "--override-arch", "amd64", "--override-os", "linux", "copy", "--quiet", ref,
         f"oci:{work}/layout:fn"])
    run(["umoci", "unpack", "--image", f"{work}/layout:fn", work / "bundle"])
    # umoci's bundle asks for a terminal; the tests give the streams themselves.
    path = work / "bundle/config.json"
    config = json.loads(path.read_text())
    config["process"]["terminal"] = False
    path.write_text(json.dumps(config))
    uid = config["process"]["user"]["uid"]
    name = f"fn-test-{secrets.token_hex(4)}"
    start = [runc, "run", "--bundle", work / "bundle", name]
    for stdout in ("pipe", "file", "full"):
        if stdout == "pipe":
            done = run(start, check=False)
            out = done.stdout
        else:
            target = work / "out" if stdout == "file" else Path("/dev/full")
            with open(target, "w") as sink:
                done = run(start, check=False, stdout=sink)
            # to /dev/full, the write failed, as it should
            out = (work / "out").read_text() if stdout == "file" else "fn()"
        run([runc, "delete", "--force", name], check=False)
        if out != "fn()" or done.stderr != "" or done.returncode != 0:
            fail(f"In runc, to a {stdout}: output [{out}], error [{done.stderr}], "
                 f"status {done.returncode}")
    # Who the program runs as: the container's process is that user already when created,
    # before it starts the program.
    # (Its standard streams are runc's own, kept open until it ends: files, not pipes.)
    with open(work / "created", "w") as out, open(work / "created.err", "w") as err:
        run([runc, "create", "--bundle", work / "bundle", name], stdout=out, stderr=err)
    pid = json.loads(run([runc, "state", name]).stdout)["pid"]
    ids = [line for line in Path(f"/proc/{pid}/status").read_text().splitlines()
           if line.startswith("Uid:")]
    run([runc, "start", name])
    run([runc, "delete", "--force", name], check=False)
    if (len(ids) != 1 or not re.match(r"^Uid:[ \t]+65534[ \t]+65534[ \t]+65534[ \t]+65534$",
                                      ids[0]) or uid != 65534):
        fail(f"The container runs as {ids} (its config: {uid}), not 65534")
    print("linux/amd64 in runc: fn() and exit 0 to a pipe, a file and /dev/full, as user 65534")


def check(args) -> None:
    ref, work = f"oci-archive:{args.image}:{args.version}", Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    {"index": lambda: index(args, ref), "docker": lambda: docker(args, ref, work),
     "platform": lambda: platform(args, ref, work), "runc": lambda: in_runc(args, ref, work),
     }[args.mode]()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["index", "docker", "platform", "runc"])
    for option in ("image", "version", "work"):
        parser.add_argument(f"--{option}", required=True)
    for option in ("platforms", "platform", "archive", "record", "notices", "runner",
                   "artifact-script", "unpacked"):
        parser.add_argument(f"--{option}", default="")
    main(lambda: check(parser.parse_args()))
