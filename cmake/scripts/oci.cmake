# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's container image, in `cmake -P` under the release's pinned environment
# (cmake/dist.cmake): an OCI image layout in a tar archive, whose index.json
# names one image index, tagged VERSION, with a manifest for each platform. Each image is built
# from nothing: one layer with the program at /usr/bin/fn and its notices in /usr/share/doc/fn/,
# the program as its entrypoint, user 65534 by default. Every time in it is the release's
# (SOURCE_DATE_EPOCH), and GNU tar writes each archive in a fixed order, with root as owner.
#   cmake -DMANIFEST=release.json -DPACKS=... -DWORK=... -DLICENSE=... -DSOURCE_URL=...
#         -DDESCRIPTION=... -DGIT=git -DTAR=tar -DGZIP=gzip -P oci.cmake
# (in the checkout whose last commit the release is of; -DCOMMIT=... instead of git). The manifest names the image (format
# oci) and the archives it is made of, each with its platform; they are all in PACKS.
# Written here rather than by an image builder: the layout is a few JSON files and tar archives,
# all made from the release's own archives at the release's time, with nothing to start from;
# the tests read it with the clients that use it (skopeo, umoci, runc).

cmake_policy(VERSION 3.25)
# Dated by the release alone: without SOURCE_DATE_EPOCH it would take the clock's time.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH dates the image, and is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)

file(READ "${MANIFEST}" manifest)
string(JSON VERSION GET "${manifest}" version)
fn_manifest_file(OUT "${manifest}" oci)
set(OUT "${PACKS}/${OUT}")

# A rebuild from the source archive gives its COMMIT; a release is of the checkout's last.
set(revision "${COMMIT}")
if(NOT revision)
    execute_process(COMMAND ${GIT} rev-parse HEAD OUTPUT_VARIABLE revision
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP created "%Y-%m-%dT%H:%M:%SZ" UTC)
set(tar ${TAR} --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w,a+rX --mtime=@${epoch}
        --format=posix --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime)

file(REMOVE_RECURSE "${WORK}")
set(layout "${WORK}/layout")
set(blobs "${layout}/blobs/sha256")
file(MAKE_DIRECTORY "${blobs}")

# blob(VAR JSON FILE MEDIA_TYPE): writes JSON to FILE and moves it into the layout as a blob
# (FILE as it is, when JSON is empty); VAR is its descriptor.
function(blob var json path type)
    if(NOT json STREQUAL "")
        file(WRITE "${path}" "${json}\n")
    endif()
    file(SHA256 "${path}" sum)
    file(SIZE "${path}" size)
    file(RENAME "${path}" "${blobs}/${sum}")
    set(descriptor "{}")
    fn_json_set_string(descriptor mediaType "${type}")
    fn_json_set_string(descriptor digest "sha256:${sum}")
    string(JSON descriptor SET "${descriptor}" size ${size})
    set(${var} "${descriptor}" PARENT_SCOPE)
endfunction()

set(annotations "{}")
foreach(pair "title=fn" "description=${DESCRIPTION}" "version=${VERSION}"
             "revision=${revision}" "source=${SOURCE_URL}" "licenses=${LICENSE}"
             "created=${created}")
    string(REGEX MATCH "^([^=]+)=(.*)$" pair "${pair}")
    fn_json_set_string(annotations "org.opencontainers.image.${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

set(manifests "[]")
set(index 0)
fn_manifest_artifacts(archives "${manifest}")
foreach(i IN LISTS archives)
    string(JSON platform_name GET "${manifest}" artifacts ${i} platform)
    if(platform_name STREQUAL "") # null: no image from it
        continue()
    endif()
    string(JSON archive GET "${manifest}" artifacts ${i} file)
    set(archive "${PACKS}/${archive}")
    string(REGEX MATCH "^([^/]+)/([^/]+)/?(.*)$" platform_name "${platform_name}")
    set(os ${CMAKE_MATCH_1})
    set(arch ${CMAKE_MATCH_2})
    set(variant "${CMAKE_MATCH_3}")
    set(platform "{}")
    fn_json_set_string(platform os ${os})
    fn_json_set_string(platform architecture ${arch})
    if(variant)
        fn_json_set_string(platform variant ${variant})
    endif()

    # The program and its notices, from the release's archive for that machine.
    set(unpacked "${WORK}/${arch}${variant}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${unpacked}")
    fn_glob_escape(glob "${unpacked}")
    file(GLOB top "${glob}/*")
    set(root "${WORK}/${arch}${variant}-root")
    file(MAKE_DIRECTORY "${root}/usr/bin" "${root}/usr/share/doc/fn")
    file(COPY "${top}/bin/fn" DESTINATION "${root}/usr/bin")
    file(COPY "${top}/share/doc/fn/LICENSE" DESTINATION "${root}/usr/share/doc/fn")
    if(EXISTS "${top}/share/doc/fn/third-party")
        file(COPY "${top}/share/doc/fn/third-party" DESTINATION "${root}/usr/share/doc/fn")
    endif()
    execute_process(COMMAND ${tar} -cf "${WORK}/layer.tar" usr
                    WORKING_DIRECTORY "${root}" COMMAND_ERROR_IS_FATAL ANY)
    file(SHA256 "${WORK}/layer.tar" diff_id)
    execute_process(COMMAND ${GZIP} -9n "${WORK}/layer.tar" COMMAND_ERROR_IS_FATAL ANY)
    blob(layer "" "${WORK}/layer.tar.gz" "application/vnd.oci.image.layer.v1.tar+gzip")

    set(config "${platform}")
    fn_json_set_string(config created "${created}")
    string(JSON config SET "${config}" config "{}")
    fn_json_set_string(config config User "65534:65534")
    string(JSON config SET "${config}" config Entrypoint "[\"/usr/bin/fn\"]")
    fn_json_set_string(config config WorkingDir "/")
    string(JSON config SET "${config}" config Labels "${annotations}")
    string(JSON config SET "${config}" rootfs "{\"type\": \"layers\", \"diff_ids\": []}")
    fn_json_set_string(config rootfs diff_ids 0 "sha256:${diff_id}")
    string(JSON config SET "${config}" history "[{}]")
    fn_json_set_string(config history 0 created "${created}")
    fn_json_set_string(config history 0 created_by "fn ${VERSION}: /usr/bin/fn")
    blob(config "${config}" "${WORK}/config.json" "application/vnd.oci.image.config.v1+json")

    set(image "{\"schemaVersion\": 2}")
    fn_json_set_string(image mediaType "application/vnd.oci.image.manifest.v1+json")
    string(JSON image SET "${image}" config "${config}")
    string(JSON image SET "${image}" layers "[]")
    string(JSON image SET "${image}" layers 0 "${layer}")
    string(JSON image SET "${image}" annotations "${annotations}")
    blob(image "${image}" "${WORK}/manifest.json" "application/vnd.oci.image.manifest.v1+json")
    string(JSON image SET "${image}" platform "${platform}")
    string(JSON manifests SET "${manifests}" ${index} "${image}")
    math(EXPR index "${index} + 1")
endforeach()

set(image_index "{\"schemaVersion\": 2}")
fn_json_set_string(image_index mediaType "application/vnd.oci.image.index.v1+json")
string(JSON image_index SET "${image_index}" manifests "${manifests}")
string(JSON image_index SET "${image_index}" annotations "${annotations}")
blob(index "${image_index}" "${WORK}/index.json" "application/vnd.oci.image.index.v1+json")
# The layout's own index names the image index by its tag, and by the name an engine loads it as.
string(JSON index SET "${index}" annotations "{}")
fn_json_set_string(index annotations org.opencontainers.image.ref.name "${VERSION}")
fn_json_set_string(index annotations io.containerd.image.name "docker.io/library/fn:${VERSION}")
set(top_index "{\"schemaVersion\": 2}")
fn_json_set_string(top_index mediaType "application/vnd.oci.image.index.v1+json")
string(JSON top_index SET "${top_index}" manifests "[]")
string(JSON top_index SET "${top_index}" manifests 0 "${index}")
file(WRITE "${layout}/index.json" "${top_index}\n")
file(WRITE "${layout}/oci-layout" "{\"imageLayoutVersion\": \"1.0.0\"}\n")
execute_process(COMMAND ${tar} -cf "${OUT}" blobs index.json oci-layout # in order: tar sorts below
                WORKING_DIRECTORY "${layout}" COMMAND_ERROR_IS_FATAL ANY)
string(JSON digest GET "${index}" digest)
message(STATUS "${OUT}: the image index ${digest}")
