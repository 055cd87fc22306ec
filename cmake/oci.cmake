# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's container image: an OCI image layout in a tar archive, whose index.json
# names one image index, tagged VERSION, with a manifest for each platform. Each image is built
# from nothing: one layer with the program at /usr/bin/fn and its notices in /usr/share/doc/fn/,
# the program as its entrypoint, user 65534 by default. Every time in it is the release's
# (SOURCE_DATE_EPOCH), and GNU tar writes each archive in a fixed order, with root as owner.
#   cmake -DOUT=... -DWORK=... -DVERSION=... -DLICENSE=... -DSOURCE_URL=... -DGIT=git
#         -DTAR=tar -DGZIP=gzip -DIMAGES=linux/amd64=fn-V-x86_64-linux-musl.tar.gz;...
#         -P oci.cmake   (in the checkout whose last commit the release is of)

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/glob.cmake)

execute_process(COMMAND ${GIT} rev-parse HEAD OUTPUT_VARIABLE revision
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(epoch $ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP created "%Y-%m-%dT%H:%M:%SZ" UTC)
set(tar ${TAR} --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w,a+rX --mtime=@${epoch}
        --format=posix --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime)

file(REMOVE_RECURSE "${WORK}")
set(layout "${WORK}/layout")
set(blobs "${layout}/blobs/sha256")
file(MAKE_DIRECTORY "${blobs}")

# blob(VAR FILE MEDIA_TYPE): moves FILE into the layout as a blob, VAR its descriptor.
function(blob var path type)
    file(SHA256 "${path}" sum)
    file(SIZE "${path}" size)
    file(RENAME "${path}" "${blobs}/${sum}")
    set(${var} "\"mediaType\": \"${type}\", \"digest\": \"sha256:${sum}\", \"size\": ${size}"
        PARENT_SCOPE)
endfunction()

set(annotations "\"org.opencontainers.image.title\": \"fn\",
    \"org.opencontainers.image.description\": \"Writes fn() to standard output\",
    \"org.opencontainers.image.version\": \"${VERSION}\",
    \"org.opencontainers.image.revision\": \"${revision}\",
    \"org.opencontainers.image.source\": \"${SOURCE_URL}\",
    \"org.opencontainers.image.licenses\": \"${LICENSE}\",
    \"org.opencontainers.image.created\": \"${created}\"")

set(manifests "")
foreach(image IN LISTS IMAGES)
    string(REGEX MATCH "^([^/]+)/([^/=]+)/?([^=]*)=(.+)$" image "${image}")
    set(os ${CMAKE_MATCH_1})
    set(arch ${CMAKE_MATCH_2})
    set(variant "${CMAKE_MATCH_3}")
    set(archive "${CMAKE_MATCH_4}")
    set(platform "\"os\": \"${os}\", \"architecture\": \"${arch}\"")
    if(variant)
        string(APPEND platform ", \"variant\": \"${variant}\"")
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
    blob(layer "${WORK}/layer.tar.gz" "application/vnd.oci.image.layer.v1.tar+gzip")

    file(WRITE "${WORK}/config.json" "{${platform}, \"created\": \"${created}\",
 \"config\": {\"User\": \"65534:65534\", \"Entrypoint\": [\"/usr/bin/fn\"], \"WorkingDir\": \"/\",
  \"Labels\": {${annotations}}},
 \"rootfs\": {\"type\": \"layers\", \"diff_ids\": [\"sha256:${diff_id}\"]},
 \"history\": [{\"created\": \"${created}\", \"created_by\": \"fn ${VERSION}: /usr/bin/fn\"}]}
")
    blob(config "${WORK}/config.json" "application/vnd.oci.image.config.v1+json")
    file(WRITE "${WORK}/manifest.json" "{\"schemaVersion\": 2,
 \"mediaType\": \"application/vnd.oci.image.manifest.v1+json\",
 \"config\": {${config}}, \"layers\": [{${layer}}], \"annotations\": {${annotations}}}
")
    blob(manifest "${WORK}/manifest.json" "application/vnd.oci.image.manifest.v1+json")
    list(APPEND manifests "{${manifest}, \"platform\": {${platform}}}")
endforeach()

list(JOIN manifests ",\n  " manifests)
file(WRITE "${WORK}/index.json" "{\"schemaVersion\": 2,
 \"mediaType\": \"application/vnd.oci.image.index.v1+json\",
 \"manifests\": [\n  ${manifests}],
 \"annotations\": {${annotations}}}
")
blob(index "${WORK}/index.json" "application/vnd.oci.image.index.v1+json")
# The layout's own index names the image index by its tag, and by the name an engine loads it as.
file(WRITE "${layout}/index.json" "{\"schemaVersion\": 2,
 \"mediaType\": \"application/vnd.oci.image.index.v1+json\",
 \"manifests\": [{${index}, \"annotations\": {
  \"org.opencontainers.image.ref.name\": \"${VERSION}\",
  \"io.containerd.image.name\": \"docker.io/library/fn:${VERSION}\"}}]}
")
file(WRITE "${layout}/oci-layout" "{\"imageLayoutVersion\": \"1.0.0\"}\n")
execute_process(COMMAND ${tar} -cf "${OUT}" oci-layout index.json blobs
                WORKING_DIRECTORY "${layout}" COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "sha256:[0-9a-f]+" digest "${index}")
message(STATUS "${OUT}: the image index ${digest}")
