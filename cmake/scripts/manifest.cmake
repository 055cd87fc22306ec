# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's manifest, RELEASE (its schema: cmake/manifest.schema.json): first what
# each target's build recorded as it packed (FILE.json beside each FILE that cpack made in
# PACKS/<target>), in the order of targets.txt and formats.txt, each file copied into PACKS once
# its SHA-256 is the one recorded; then the release's own files, as WIDE lists them (the image,
# the sources, what describes them, the sums and the signatures), the image with the programs
# of every archive that gives it a platform.
#   cmake -DPACKS=... -DWIDE=release-files.json -DRELEASE=release.json -P manifest.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)

file(READ "${WIDE}" wide)
string(JSON version GET "${wide}" version)
set(manifest "{}")
string(JSON manifest SET "${manifest}" manifest 1)
string(JSON manifest SET "${manifest}" version "\"${version}\"")
set(artifacts "[]")
set(count 0)
set(images "[]") # the image's programs
set(image_count 0)
foreach(target IN LISTS fn_targets)
    fn_glob_escape(glob "${PACKS}/${target}")
    file(GLOB records "${glob}/*.json")
    foreach(format IN LISTS fn_formats)
        foreach(path IN LISTS records)
            string(REGEX REPLACE "\\.json$" "" packed "${path}")
            if(NOT EXISTS "${packed}") # what cpack's External generator says of its staging
                continue()
            endif()
            file(READ "${path}" entry)
            string(JSON recorded GET "${entry}" format)
            if(NOT recorded STREQUAL format)
                continue()
            endif()
            string(JSON file GET "${entry}" file)
            string(JSON sum GET "${entry}" sha256)
            file(SHA256 "${packed}" actual)
            if(NOT actual STREQUAL sum)
                message(FATAL_ERROR "${packed} is not the file its build recorded")
            endif()
            file(COPY_FILE "${packed}" "${PACKS}/${file}")
            string(JSON platform GET "${entry}" platform)
            if(platform)
                string(JSON program GET "${entry}" programs 0)
                string(JSON images SET "${images}" ${image_count} "${program}")
                math(EXPR image_count "${image_count} + 1")
            endif()
            string(JSON artifacts SET "${artifacts}" ${count} "${entry}")
            math(EXPR count "${count} + 1")
        endforeach()
    endforeach()
endforeach()

string(JSON last LENGTH "${wide}" artifacts)
math(EXPR last "${last} - 1")
foreach(i RANGE ${last})
    string(JSON entry GET "${wide}" artifacts ${i})
    string(JSON format GET "${entry}" format)
    if(format STREQUAL "oci")
        string(JSON entry SET "${entry}" programs "${images}")
    endif()
    string(JSON artifacts SET "${artifacts}" ${count} "${entry}")
    math(EXPR count "${count} + 1")
endforeach()
string(JSON manifest SET "${manifest}" artifacts "${artifacts}")
file(WRITE "${RELEASE}" "${manifest}\n")
