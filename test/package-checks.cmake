# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What the package tests still in CMake share: included by deb-bullseye.cmake, rpm-repo.cmake,
# apt-repo.cmake and pacman-repo.cmake, which take PACKAGE and RECORD, what the build recorded of
# the package (cmake/cpack/record.cmake), and by layout.cmake for fn_package_expect. The Python
# tests' is package_checks.py, which fn_package_run runs.

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
# Not used here: layout.cmake, which includes this one, reads its manifest with it
# (fn_manifest_signing_keys).
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
find_program(fn_package_python python3 PATHS /usr/bin NO_DEFAULT_PATH) # Debian's

# fn_package_tool(PROGRAM PACKAGE): PROGRAM, or the test is skipped for the Debian PACKAGE.
macro(fn_package_tool program package)
    find_program(fn_tool_${program} ${program} PATHS /usr/sbin /sbin)
    if(NOT fn_tool_${program})
        message("skipped: needs ${program} (Debian: ${package})")
        return()
    endif()
endmacro()

# fn_package_root(): what follows needs root, as a package manager does to install; without it
# the test ends here, skipped.
macro(fn_package_root)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT uid STREQUAL "0")
        fn_package_skip("needs root, to install a package")
        fn_package_done()
        return()
    endif()
endmacro()

# fn_package_expect(WHAT FOUND EXPECTED...): fails unless the lists hold the same paths.
function(fn_package_expect what found)
    list(SORT found)
    set(expected ${ARGN})
    list(SORT expected)
    if(NOT found STREQUAL expected)
        list(JOIN found "\n  " found)
        list(JOIN expected "\n  " expected)
        message(FATAL_ERROR "${what} holds\n  ${found}\nbut should hold\n  ${expected}")
    endif()
endfunction()

# fn_package_skip(WHY): a check could not be made; the others go on, and fn_package_done()
# says at the end that the test was skipped, and why: a failure before that still fails it.
set(fn_package_skipped "")
function(fn_package_skip why)
    list(APPEND fn_package_skipped "${why}")
    set(fn_package_skipped "${fn_package_skipped}" PARENT_SCOPE)
endfunction()

# fn_package_run(PROGRAM): it writes exactly fn(), run as its build's suite runs it, through the
# emulator RECORD names (or through RUNNER, where one is set), unless that emulator is missing.
function(fn_package_run program)
    set(run --record=${RECORD} --)
    if(DEFINED RUNNER)
        set(run -- ${RUNNER})
    endif()
    set(checks ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_checks.py)
    execute_process(COMMAND ${fn_package_python} -B ${checks} --package=${PACKAGE} ${run} ${program}
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${said}")
    endif()
    if(said MATCHES "(^|\n)skipped: ([^\n]*)") # said by fn_package_done, last
        fn_package_skip("${CMAKE_MATCH_2}")
        set(fn_package_skipped "${fn_package_skipped}" PARENT_SCOPE)
        string(REGEX REPLACE "(^|\n)skipped: [^\n]*" "" said "${said}")
    endif()
    string(STRIP "${said}" said)
    message("${said}")
endfunction()

# fn_package_done(): the last line of each test, after every check has passed.
function(fn_package_done)
    if(fn_package_skipped)
        list(JOIN fn_package_skipped "; " why)
        message("skipped: ${why}")
    endif()
endfunction()

# fn_package_left(ROOT KEPT VAR): VAR lists what is under ROOT but its package manager's own
# files (KEPT, a regular expression on the path in ROOT): what a removal left.
function(fn_package_left root kept var)
    fn_glob_escape(glob "${root}")
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${glob}/*")
    set(stray "")
    foreach(path IN LISTS left)
        if(NOT path MATCHES "${kept}" AND (NOT IS_DIRECTORY "${root}/${path}" OR path MATCHES "fn"))
            list(APPEND stray "${path}")
        endif()
    endforeach()
    set(${var} "${stray}" PARENT_SCOPE)
endfunction()
