# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Every file that README.md and docs/release.md offer for download is in the release: each file
# name they give that starts fn-VERSION or fn_VERSION (a name with no "." after the version is a
# folder's), SHA256SUMS, fn.sources, fn.repo or the keyring, with <v> read as VERSION and
# <triplet> as each triplet of the README's `uname -m` table, is a file of the manifest; a
# signature, the keyring, fn.sources or fn.repo, where the release is signed (an unsigned one
# has no repository to set up).
# A name with another placeholder stands for files the documents do not list, and is not read;
# one of another version is out of date, and fails.
#   cmake -DMANIFEST=release.json -DSOURCE=... -DVERSION=... -P downloads.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/repository-layout.cmake) # fn_repository_keyring

file(READ "${MANIFEST}" manifest)
fn_manifest_artifacts(all "${manifest}")
set(released "")
foreach(i IN LISTS all)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    list(APPEND released "${file}")
endforeach()
fn_manifest_signing_keys(signed "${MANIFEST}") # signed or not, as configure decided

# The README's table of machines: its rows name the tarballs' triplets.
file(STRINGS "${SOURCE}/README.md" rows REGEX "^\\| `")
set(triplets "")
foreach(row IN LISTS rows)
    string(REGEX MATCHALL "`[a-z0-9_]+-linux-[a-z0-9]+`" found "${row}")
    list(TRANSFORM found REPLACE "`" "")
    list(APPEND triplets ${found})
endforeach()
if(NOT triplets)
    message(FATAL_ERROR "README.md has no table of triplets")
endif()

string(REPLACE "." "\\." version "${VERSION}")
set(word "fn[-_][-_.+~A-Za-z0-9<>]*|fn\\.(sources|repo)|SHA256SUMS[.a-z]*")
set(missing "")
set(offered "")
foreach(doc README.md docs/release.md)
    file(STRINGS "${SOURCE}/${doc}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        # a name of its own, not the end of another's (release_installs_fn_...)
        string(REGEX REPLACE "([A-Za-z0-9_])fn([-_])" "\\1-\\2" line "${line}")
        string(REGEX MATCHALL "${word}" names "${line}")
        foreach(named IN LISTS names)
            string(REGEX REPLACE "\\.$" "" named "${named}") # a sentence's end
            string(REPLACE "<v>" "${VERSION}" named "${named}")
            if(named MATCHES "^fn[-_]([0-9]+\\.[0-9]+\\.[0-9]+(~[a-z0-9]+)?)[-_.]"
               AND NOT CMAKE_MATCH_1 STREQUAL VERSION)
                list(APPEND missing "${doc}:${number}: ${named}, of version ${CMAKE_MATCH_1}")
                continue()
            endif()
            set(keyring "^${fn_repository_keyring}\\.(pgp|asc)$")
            if(NOT named MATCHES "^(fn[-_]${version}[-_.][^.]*\\..+|SHA256SUMS(\\.asc)?)$"
               AND NOT named MATCHES "^fn\\.(sources|repo)$|${keyring}"
               OR (named MATCHES "\\.asc$|${keyring}|^fn\\.(sources|repo)$" AND NOT signed))
                continue() # a folder, or a signature, key or repository of an unsigned release
            endif()
            set(files "${named}")
            if(named MATCHES "<triplet>")
                set(files "")
                foreach(triplet IN LISTS triplets)
                    string(REPLACE "<triplet>" "${triplet}" file "${named}")
                    list(APPEND files "${file}")
                endforeach()
            endif()
            foreach(file IN LISTS files)
                if(file MATCHES "<")
                    continue() # another placeholder
                endif()
                list(APPEND offered "${file}")
                if(NOT file IN_LIST released)
                    list(APPEND missing "${doc}:${number}: ${file}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES offered)
list(LENGTH offered count)
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "The documents offer files that the release does not hold:\n  ${missing}")
endif()
set(unsigned "")
if(NOT signed)
    set(unsigned " (the release is not signed: the signatures, keys and repositories' setup "
                 "they offer are not asked for)")
endif()
message(STATUS "All ${count} files that README.md and docs/release.md offer are in the "
               "release${unsigned}")
