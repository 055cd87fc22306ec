# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What the tests of the packages share: included by deb.cmake, deb-bullseye.cmake, rpm.cmake and
# pacman.cmake, which take PACKAGE and RECORD, what the build recorded of the package
# (cmake/cpack/record.cmake), and by layout.cmake for fn_package_expect.

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)

# fn_package_program(VAR KEY...): VAR is KEY... of the program that RECORD says the package holds.
function(fn_package_program var)
    file(READ "${RECORD}" record)
    string(JSON value GET "${record}" programs 0 ${ARGN})
    set(${var} "${value}" PARENT_SCOPE)
endfunction()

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
    set(run "${RUNNER}")
    if(NOT DEFINED RUNNER)
        fn_package_program(missing suite missing)
        if(missing)
            fn_package_skip("needs ${missing} (Debian: qemu-user), to run fn")
            set(fn_package_skipped "${fn_package_skipped}" PARENT_SCOPE)
            return()
        endif()
        fn_package_program(emulator suite emulator)
        fn_json_get_list(run "${emulator}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} "-DRUN=${run};${program}"
                            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/output.cmake
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "fn from ${PACKAGE} does not write fn()")
    endif()
    message(STATUS "fn from ${PACKAGE} writes fn()")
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
