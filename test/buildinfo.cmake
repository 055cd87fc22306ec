# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Checks the release's .buildinfo, in ctest (release_buildinfo): it describes this version,
# built here under the release's pinned environment; its checksums are those of exactly the
# manifest's files that it describes (described_by: buildinfo, as cmake/release-files.txt says),
# beside it in DIST; every package it names is installed here at that version; and it names
# what built each target of the table: its compiler's package (Debian puts the version after
# the compiler's name), and its C library's, as Debian names each kind for that machine; and
# what packed the release, gpg too where the manifest names signing keys.
#   cmake -DBUILDINFO=... -DDIST=... -DVERSION=... -DMANIFEST=release.json -P buildinfo.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_described(listed "${manifest}" buildinfo)
set(FILES "")
foreach(i IN LISTS listed)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    list(APPEND FILES "${file}")
endforeach()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# What must be named, each a regular expression for one package.
set(wanted "^cmake$" "^git$" "^fakeroot$" "^gzip$" "^tar$" "^dpkg$")
fn_format_tools(tools) # what packs each format and makes its repository
foreach(tool IN LISTS tools)
    string(REGEX REPLACE "^[^:]*:(.*)$" "^\\1$" tool "${tool}")
    string(REPLACE "+" "\\+" tool "${tool}")
    list(APPEND wanted "${tool}")
endforeach()
fn_manifest_signing_keys(signed "${MANIFEST}")
if(signed)
    list(APPEND wanted "^gpg$") # which signed it
endif()
foreach(target IN LISTS fn_targets)
    list(GET fn_target_${target}_packages 0 compiler)
    string(REPLACE "+" "\\+" compiler "${compiler}")
    string(REGEX REPLACE "^([^-]+)(.*)$" "^\\1(-[0-9]+)?\\2$" compiler "${compiler}")
    set(kind ${fn_target_${target}_kind})
    set(deb ${fn_target_${target}_deb})
    set(libc "") # musl: built from its source package, which the SBOM names
    if(kind STREQUAL "glibc")
        set(libc "^libc6(\\.1)?-dev-${deb}-cross$")
    elseif(kind STREQUAL "mingw")
        string(REGEX REPLACE "^.*mingw-w64-(.+)-posix.*$" "^mingw-w64-\\1-dev$" libc
               "${compiler}")
    elseif(kind STREQUAL "wasi")
        set(libc "^wasi-libc$")
    endif()
    list(APPEND wanted "${compiler}" ${libc})
endforeach()

file(STRINGS "${BUILDINFO}" lines)
set(problems "")
# Whatever the table says, every file a target packed is described, and each users take, and the
# .buildinfo is not.
fn_manifest_undescribed(problems "${manifest}" buildinfo ${FILES})
foreach(field "Format: 1.0" "Source: fn" "Version: ${VERSION}" "Build-Origin: Debian"
              "Build-Architecture: ${native}" " LC_ALL=\"C\"" " TZ=\"UTC\"" " umask=\"022\"")
    if(NOT field IN_LIST lines)
        list(APPEND problems "no line [${field}]")
    endif()
endforeach()
if(NOT lines MATCHES "(^|;) SOURCE_DATE_EPOCH=\"[0-9]+\"(;|$)")
    list(APPEND problems "no SOURCE_DATE_EPOCH")
endif()
set(named "")
set(summed "")
foreach(line IN LISTS lines)
    if(line MATCHES "^ ([0-9a-f]+) [0-9]+ (.+)$")
        list(APPEND summed "${CMAKE_MATCH_2}")
        file(SHA256 "${DIST}/${CMAKE_MATCH_2}" sum)
        if(NOT sum STREQUAL CMAKE_MATCH_1)
            list(APPEND problems "${CMAKE_MATCH_2} is not the file it lists")
        endif()
    elseif(line MATCHES "^ ([^ ]+) \\(= ([^)]+)\\),?$")
        set(package "${CMAKE_MATCH_1}")
        set(version "${CMAKE_MATCH_2}")
        list(APPEND named "${package}")
        # A name without its architecture stands for this machine's package, or one of all.
        if(NOT package MATCHES ":")
            set(arch ${native})
            execute_process(COMMAND dpkg-query -W -f=\${Architecture} "${package}:${arch}"
                            RESULT_VARIABLE not_native OUTPUT_QUIET ERROR_QUIET)
            if(not_native)
                set(arch all)
            endif()
            string(APPEND package ":${arch}")
        endif()
        execute_process(COMMAND dpkg-query -W -f=\${Version} "${package}"
                        OUTPUT_VARIABLE installed ERROR_QUIET)
        if(NOT installed STREQUAL version)
            list(APPEND problems "${package} is ${version} there and [${installed}] here")
        endif()
    endif()
endforeach()
list(SORT summed)
list(SORT FILES)
if(NOT summed STREQUAL FILES)
    list(APPEND problems "its checksums are of [${summed}], not [${FILES}]")
endif()
list(REMOVE_DUPLICATES wanted)
foreach(regex IN LISTS wanted)
    set(found "")
    foreach(package IN LISTS named)
        if(package MATCHES "${regex}")
            set(found ${package})
            break()
        endif()
    endforeach()
    if(NOT found)
        list(APPEND problems "no package named matches ${regex}")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "${BUILDINFO}:\n  ${problems}")
endif()
list(LENGTH named count)
list(LENGTH wanted count_wanted)
message(STATUS "${BUILDINFO} names ${count} packages, each installed at its version here, and "
               "all ${count_wanted} it must")
