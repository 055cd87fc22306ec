# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The .deb as a user of Debian 11 (bullseye) installs it: dpkg -i in a minimal bullseye root,
# unpacked into WORK from the tarball that debian-root.cmake keeps in the user's cache. dpkg
# takes it as installed and configured, fn there writes fn(), and dpkg --purge leaves none of
# its files. CTest runs it (fn_bullseye_test), in the test's folder of the build, which WORK
# defaults to (bullseye-PACKAGE'S-NAME there):
#   cmake -DPACKAGE=fn_V_amd64.deb [-DWORK=...] [-DMIRROR=http://deb.debian.org/debian]
#         -P deb-bullseye.cmake
# Skipped without root, or where the root is missing and cannot be made (no mmdebstrap, or
# Debian's archive out of reach).

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian-root.cmake)
fn_package_tool(chroot coreutils)
fn_package_root()

if(NOT WORK)
    get_filename_component(name "${PACKAGE}" NAME)
    set(WORK "${CMAKE_CURRENT_BINARY_DIR}/bullseye-${name}")
endif()
fn_debian_root(bullseye root UNPACK "${WORK}")
if(NOT root)
    message("skipped: ${fn_debian_root_skipped}")
    return()
endif()
function(in_root var)
    execute_process(COMMAND ${fn_tool_chroot} "${root}" ${ARGN}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
    set(${var} "${out}" PARENT_SCOPE)
    set(${var}_failed "${failed}" PARENT_SCOPE)
endfunction()

file(COPY_FILE "${PACKAGE}" "${root}/tmp/fn.deb")
in_root(log dpkg -i /tmp/fn.deb)
file(REMOVE "${root}/tmp/fn.deb")
if(log_failed)
    message(FATAL_ERROR "dpkg -i fails in bullseye:\n${log}")
endif()
in_root(status dpkg -s fn)
if(NOT status MATCHES "\nStatus: install ok installed\n")
    message(FATAL_ERROR "in bullseye, fn is not installed and configured:\n${status}")
endif()

set(RUNNER ${fn_tool_chroot} "${root}")
fn_package_run(/usr/bin/fn)

in_root(listing dpkg -L fn)
string(REGEX MATCHALL "[^\n]+" paths "${listing}")
in_root(log dpkg --purge fn)
if(log_failed)
    message(FATAL_ERROR "dpkg --purge fails in bullseye:\n${log}")
endif()
set(left "")
foreach(path IN LISTS paths) # the folders others share, such as /usr/bin, stay
    if(EXISTS "${root}${path}" AND (NOT IS_DIRECTORY "${root}${path}" OR path MATCHES "/fn$"))
        list(APPEND left "${path}")
    endif()
endforeach()
in_root(status dpkg-query -W -f=\${Status} fn) # dpkg forgets a purged package
if(left OR NOT (status MATCHES "not-installed" OR status MATCHES "no packages found"))
    message(FATAL_ERROR "dpkg --purge fn left [${left}] in bullseye, and fn's status [${status}]")
endif()
message(STATUS "fn installs, runs and is purged in bullseye")
file(REMOVE_RECURSE "${WORK}")
fn_package_done()
