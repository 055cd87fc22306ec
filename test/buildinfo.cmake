# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Checks the release's .buildinfo: its checksums are those of the files beside it, every
# package it names is installed here at that version, and it names the package of each
# build's compiler.
#   cmake -DBUILDINFO=... -DDIST=... -DBUILDS=a;b -P buildinfo.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/owner.cmake)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS "${BUILDINFO}" lines)
set(problems "")
set(named "")
foreach(line IN LISTS lines)
    if(line MATCHES "^ ([0-9a-f]+) [0-9]+ (.+)$")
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
foreach(build IN LISTS BUILDS)
    file(STRINGS "${build}/tools.txt" tools LIMIT_COUNT 1) # the compiler
    fn_owner("${tools}" owner)
    string(REGEX REPLACE ":(all|${native})$" "" owner "${owner}")
    if(NOT owner IN_LIST named)
        list(APPEND problems "${tools}, the compiler of ${build}, is of ${owner}, not named")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "${BUILDINFO}:\n  ${problems}")
endif()
list(LENGTH named count)
message(STATUS "${BUILDINFO} names ${count} packages, each installed at its version here")
