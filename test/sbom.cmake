# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Checks the release's SBOM against the release itself: every file that SHA256SUMS lists but the
# SBOM, the .buildinfo, the signatures and the repositories' folders is an artifact of it with
# that SHA-256, and each artifact's components name as notices exactly those that the unpacked
# artifact carries.
# UNOPENED names an artifact that no test could unpack: its notices show the test as skipped.
#   cmake -DSBOM=... -DDIST=... -DUNPACKED=... [-DUNOPENED=...] -P sbom.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

file(READ "${SBOM}" bom)
file(STRINGS "${DIST}/SHA256SUMS" sums)
set(listed "")
foreach(line IN LISTS sums)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" line "${line}")
    set(sum "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    # not the SBOM, the .buildinfo, a signature (NAME.asc beside NAME), nor the files of a
    # repository's folder
    string(REGEX REPLACE "\\.asc$" "" signed "${name}")
    if(NOT name MATCHES "\\.(cdx\\.json|buildinfo)$|/"
       AND (signed STREQUAL name OR NOT EXISTS "${DIST}/${signed}"))
        list(APPEND listed "${name}")
        set(sum_${name} "${sum}")
    endif()
endforeach()

set(problems "")
set(unchecked "")
set(described "")
string(JSON count LENGTH "${bom}" components)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${bom}" components ${i} name)
    string(JSON sum GET "${bom}" components ${i} hashes 0 content)
    list(APPEND described "${name}")
    if(NOT sum STREQUAL "${sum_${name}}")
        list(APPEND problems "${name}: the SBOM has ${sum}, SHA256SUMS [${sum_${name}}]")
    endif()
    set(named "")
    string(JSON inner ERROR_VARIABLE none LENGTH "${bom}" components ${i} components)
    if(inner GREATER 0)
        math(EXPR inner_last "${inner} - 1")
        foreach(j RANGE ${inner_last})
            string(JSON notice ERROR_VARIABLE none
                   GET "${bom}" components ${i} components ${j} properties 0 value)
            if(NOT none)
                list(APPEND named "${notice}")
            endif()
        endforeach()
    endif()
    if(IS_DIRECTORY "${UNPACKED}/${name}")
        fn_glob_escape(glob "${UNPACKED}/${name}")
        file(GLOB_RECURSE carried RELATIVE "${UNPACKED}/${name}" "${glob}/*")
        list(FILTER carried INCLUDE REGEX "(^|/)third-party/")
        list(TRANSFORM carried REPLACE "^(.*/)?(third-party/)" "\\2")
        list(REMOVE_DUPLICATES carried) # an image has the same notice on each platform
        list(REMOVE_DUPLICATES named)
        list(SORT carried)
        list(SORT named)
        if(NOT carried STREQUAL named)
            list(APPEND problems "${name} carries [${carried}], its SBOM entry names [${named}]")
        endif()
    elseif(named AND name STREQUAL UNOPENED)
        list(APPEND unchecked "${name}")
    elseif(named)
        list(APPEND problems "${name} was not unpacked, so its notices [${named}] are unchecked")
    endif()
endforeach()
list(SORT listed)
list(SORT described)
if(NOT listed STREQUAL described)
    list(APPEND problems "SHA256SUMS lists [${listed}], the SBOM [${described}]")
endif()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The SBOM does not describe the release:\n  ${problems}")
endif()
if(unchecked)
    message("skipped: ${unchecked} not unpacked, so the notices they carry are unchecked; "
            "the rest describes the release")
    return()
endif()
message(STATUS "The SBOM describes all ${count} artifacts and the notices each carries")
