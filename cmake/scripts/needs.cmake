# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Prints each target of targets.txt on a line of its own, its triplet and then the Debian
# packages that build and run it here, for CI to install (a row without all its columns stops
# it, as it stops configure); with -DFORMATS=ON, the Debian packages of the tools that pack the
# formats of formats.txt and make their repositories, on one line. Run by CI under `cmake -P`.
#   cmake [-DFORMATS=ON] -P needs.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
if(FORMATS)
    set(packages "")
    fn_format_tools(tools)
    foreach(tool IN LISTS tools)
        string(REGEX REPLACE "^[^:]*:" "" package "${tool}")
        list(APPEND packages ${package})
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(JOIN packages " " packages)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${packages}")
    return()
endif()
foreach(target IN LISTS fn_targets)
    list(JOIN fn_target_${target}_packages " " packages)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${target} ${packages}")
endforeach()
