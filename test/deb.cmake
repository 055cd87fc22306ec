# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A target's .deb: marked with its machine's Debian name, holding exactly fn's files (with the
# notices of what its link took, and for a static program lintian's override), depending on its
# C library only where fn links one dynamically; lintian passes it, and the program unpacked
# from it writes fn() through the target's runner.
#   cmake -DPACKAGE=fn_V_ARCH.deb -DARCH=arm64 -DRECORD=fn_V_ARCH.deb.json -DWORK=... -P deb.cmake
# RECORD says how fn is linked, which notices it carries and what runs it; an emulator or
# lintian not installed makes the test skipped, after what it could check.

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
fn_package_tool(dpkg-deb dpkg-deb)

execute_process(COMMAND dpkg-deb -f "${PACKAGE}" Package Architecture Depends
                OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
fn_package_program(link link)
set(expected "Package: fn\nArchitecture: ${ARCH}\n")
if(link STREQUAL "dynamic")
    # the C library's package, by its name for that machine (libc6, or libc6.1 on alpha)
    if(NOT fields MATCHES "^${expected}Depends: libc6(\\.1)? \\(>= [0-9.]+\\)\n$")
        message(FATAL_ERROR "${PACKAGE} says\n${fields}but a dynamic fn for ${ARCH} needs "
                            "its C library's package, and nothing else")
    endif()
elseif(NOT fields STREQUAL expected)
    message(FATAL_ERROR "${PACKAGE} says\n${fields}but should say\n${expected}")
endif()

# Its files, as dpkg-deb lists them.
set(files usr/bin/fn usr/share/doc/fn/README.md.gz usr/share/doc/fn/changelog.gz
          usr/share/doc/fn/copyright usr/share/man/man1/fn.1.gz)
fn_package_program(notices notices)
fn_json_get_list(notices "${notices}")
list(TRANSFORM notices PREPEND usr/share/doc/fn/)
list(APPEND files ${notices})
if(NOT link STREQUAL "dynamic")
    list(APPEND files usr/share/lintian/overrides/fn)
endif()
execute_process(COMMAND dpkg-deb -c "${PACKAGE}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([-d])[^ ]+ root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./(.*)$")
        message(FATAL_ERROR "${PACKAGE}: not a plain file or folder of root's: ${line}")
    endif()
    if(CMAKE_MATCH_1 STREQUAL "-")
        list(APPEND found ${CMAKE_MATCH_2})
    endif()
endforeach()
fn_package_expect("${PACKAGE}" "${found}" ${files})

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND dpkg-deb -x "${PACKAGE}" "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
fn_package_run("${WORK}/usr/bin/fn")
# Its changelog's newest entry is this version, as the package spells it.
execute_process(COMMAND dpkg-deb -f "${PACKAGE}" Version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -dc "${WORK}/usr/share/doc/fn/changelog.gz" OUTPUT_VARIABLE changes
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^[^\n]*" top "${changes}")
if(NOT top STREQUAL "fn (${version}) unstable; urgency=medium")
    message(FATAL_ERROR "${PACKAGE} is version ${version}, but its changelog begins [${top}]")
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
    fn_package_skip("needs lintian")
    fn_package_done()
    return()
endif()
# Lintian knows each machine's programs by a table of its own, which lacks some machines Debian
# has names for (mipsr6, say): there it takes any program for another machine's. The program
# ran above through its machine's emulator, which tells that.
set(suppress "")
get_filename_component(table "${LINTIAN}/../../share/lintian/data/binaries/arch-regex" ABSOLUTE)
if(EXISTS "${table}")
    file(STRINGS "${table}" known REGEX "^${ARCH} ")
    if(NOT known)
        set(suppress --suppress-tags binary-from-other-architecture)
        message(STATUS "lintian's table has no ${ARCH}: it is not asked whose fn is")
    endif()
endif()
string(TIMESTAMP start "%s")
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${suppress} "${PACKAGE}"
                OUTPUT_VARIABLE tags ERROR_VARIABLE tags RESULT_VARIABLE failed)
string(TIMESTAMP end "%s")
math(EXPR took "${end} - ${start}")
if(failed)
    message(FATAL_ERROR "lintian fails ${PACKAGE}:\n${tags}")
endif()
message(STATUS "lintian passes ${PACKAGE} (${took} s)")
fn_package_done()
