# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A minimal Debian root of one release, made by debootstrap from Debian's archive once, checked
# against Debian's keyring, and kept for every later test and build of the checkout (each test
# that changes it works on a copy of its own). Included by deb-bullseye.cmake and apt-repo.cmake.
#
# fn_debian_root(SUITE FOLDER VAR [COPY DEST]): VAR is the root of SUITE, made under FOLDER (the
# checkout's build/debian-SUITE, where FOLDER is empty) unless an earlier run made it, or with
# COPY, DEST, a copy of it made for the caller to change; fn_debian_root_mirror is the archive it
# came from. VAR is empty when Debian's archive cannot be reached (the caller says so and
# stops), with the reason in fn_debian_root_skipped. The lock FOLDER.lock is held while it is
# made or copied: the tests of two builds may ask for it at once, and deb-bullseye.cmake holds it
# while it installs into the root itself. MIRROR, where set, is the archive to take it from; without it, a suite
# that deb.debian.org no longer has (bullseye, once its support ends) is taken from
# archive.debian.org.

include_guard()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

function(fn_debian_root suite folder var)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" COPY "")
    set(${var} "" PARENT_SCOPE)
    if(NOT folder)
        get_filename_component(folder ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../build/debian-${suite}
                               ABSOLUTE)
    endif()
    find_program(fn_debootstrap debootstrap PATHS /usr/sbin /sbin)
    set(keyring /usr/share/keyrings/debian-archive-keyring.gpg)
    if(NOT EXISTS ${keyring})
        set(fn_debian_root_skipped "needs Debian's keyring (Debian: debian-archive-keyring)"
            PARENT_SCOPE)
        return()
    endif()
    set(mirrors ${MIRROR})
    if(NOT mirrors)
        set(mirrors http://deb.debian.org/debian http://archive.debian.org/debian)
    endif()

    file(LOCK "${folder}.lock" GUARD FUNCTION TIMEOUT 1800)
    if(NOT EXISTS "${folder}/made")
        fn_debian_root_make()
    endif()
    if(NOT EXISTS "${folder}/made")
        return()
    endif()
    file(STRINGS "${folder}/made" made LIMIT_COUNT 1)
    string(REGEX MATCH "^[^ ]+" mirror "${made}")
    if(NOT mirror MATCHES "^[a-z]+:") # made before it was named
        set(mirror http://deb.debian.org/debian)
    endif()
    set(fn_debian_root_mirror "${mirror}" PARENT_SCOPE)
    set(root "${folder}/root")
    if(arg_COPY)
        file(REMOVE_RECURSE "${arg_COPY}")
        get_filename_component(parent "${arg_COPY}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        # cp keeps the devices, owners and links that a root is made of.
        execute_process(COMMAND cp -a "${root}" "${arg_COPY}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "cannot copy the ${suite} root into ${arg_COPY}")
        endif()
        set(root "${arg_COPY}")
    endif()
    fn_safe_path(reached "${root}" "${fn_unsafe_for_shell}")
    set(${var} "${reached}" PARENT_SCOPE)
    set(fn_debian_root_skipped "" PARENT_SCOPE)
endfunction()

# Makes FOLDER/root, and FOLDER/made, which names the archive and the seconds it took, or says
# in fn_debian_root_skipped why it could not.
macro(fn_debian_root_make)
    file(REMOVE_RECURSE "${folder}")
    # debootstrap takes the root's path unquoted.
    file(MAKE_DIRECTORY "${folder}")
    fn_safe_path(reached "${folder}" "${fn_unsafe_for_shell}")
    if(NOT reached)
        message(FATAL_ERROR "debootstrap cannot take the path ${folder}, nor one in the "
                            "temporary folder: set TMPDIR to a plain folder")
    endif()
    set(logs "")
    foreach(mirror IN LISTS mirrors)
        string(TIMESTAMP start "%s")
        execute_process(COMMAND ${fn_debootstrap} --variant=minbase --force-check-gpg
                                --keyring=${keyring} ${suite} "${reached}/root" "${mirror}"
                        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
        string(TIMESTAMP end "%s")
        string(APPEND logs "${mirror}:\n${log}\n")
        file(WRITE "${folder}.log" "${logs}")
        if(NOT failed)
            math(EXPR took "${end} - ${start}")
            file(WRITE "${folder}/made" "${mirror} ${took}\n")
            message(STATUS "debootstrap made the ${suite} root from ${mirror} in ${took} s")
            break()
        endif()
        file(REMOVE_RECURSE "${reached}/root")
        # Only a suite the archive does not have, or an archive out of reach, tries the next.
        if(NOT log MATCHES "Failed getting release file|Couldn't download|Temporary failure")
            message(FATAL_ERROR "debootstrap of ${suite} failed (see ${folder}.log):\n${log}")
        endif()
    endforeach()
    if(NOT EXISTS "${folder}/made")
        file(REMOVE_RECURSE "${folder}")
        list(JOIN mirrors ", " mirrors)
        set(fn_debian_root_skipped "needs Debian's archive (${mirrors}), which cannot be reached \
or has no ${suite} (see ${folder}.log)" PARENT_SCOPE)
    endif()
endmacro()
