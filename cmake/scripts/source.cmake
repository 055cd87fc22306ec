# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's source archive (format source), in `cmake -P` under the release's pinned
# environment: the last commit as `git archive` gives it, every file under fn-VERSION/, umask 022.
#   cmake -DMANIFEST=release.json -DPACKS=... -DGIT=git -P source.cmake
#         (in the checkout whose last commit the release is of)
# A rebuild gives ARCHIVE instead, the release's own source archive, which it is made from.

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)

file(READ "${MANIFEST}" manifest)
string(JSON version GET "${manifest}" version)
fn_manifest_file(out "${manifest}" source)
if(ARCHIVE)
    file(COPY_FILE "${ARCHIVE}" "${PACKS}/${out}")
    return()
endif()
execute_process(COMMAND ${GIT} -c tar.umask=0022 archive --format=tar.gz --prefix=fn-${version}/
                        -o "${PACKS}/${out}" HEAD
                COMMAND_ERROR_IS_FATAL ANY)
