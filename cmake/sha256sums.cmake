# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Puts every file of the manifest that PACKS holds into DIR, and nothing else, with the one of
# format "sums" listing them as `sha256sum -c` reads; its own signature is made after it.
#   cmake -DMANIFEST=release.json -DPACKS=... -DDIR=... -P sha256sums.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/artifacts.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_artifacts(all "${manifest}")
fn_manifest_artifacts(sums "${manifest}" sums)
string(JSON sums GET "${manifest}" artifacts ${sums} file)
set(files "")
foreach(i IN LISTS all)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    if(NOT file STREQUAL sums AND NOT file STREQUAL "${sums}.asc")
        list(APPEND files "${file}")
    endif()
endforeach()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(listing "")
list(SORT files)
foreach(file IN LISTS files)
    file(COPY_FILE "${PACKS}/${file}" "${DIR}/${file}")
    file(SHA256 "${PACKS}/${file}" sum)
    string(APPEND listing "${sum}  ${file}\n")
endforeach()
file(WRITE "${DIR}/${sums}" "${listing}")
