# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A minimal Debian root of one release, as a tarball that mmdebstrap makes from Debian's archive
# once a machine, checked against Debian's keyring alone, and keeps in the user's cache,
# ${XDG_CACHE_HOME:-$HOME/.cache}/fn/debian-SUITE.tar.gz, for every later test of every build
# and checkout (piuparts takes it as its --basetgz). Included by deb-bullseye.cmake,
# apt-repo.cmake and rpm-repo.cmake, which CTest runs with `cmake -P`. To refresh a root, remove
# its tarball: the next test that needs it makes it anew.
#
# fn_debian_root(SUITE VAR [UNPACK DEST] [PACKAGES PACKAGE...]): VAR is the tarball of SUITE's
# root, or with UNPACK, the folder DEST, made anew and holding the root unpacked, for the caller
# to change; with PACKAGES, a root that holds them too, kept under a name that lists them
# (debian-SUITE+PACKAGE+....tar.gz, sorted), so that a root made without them is never taken;
# fn_debian_root_mirror is the archive the root came from. VAR is empty where the root cannot
# be made (the caller says so and stops), with the reason in fn_debian_root_skipped. The lock
# beside the tarball, named as it is (debian-SUITE.lock), is held while it is made: the tests of two builds may
# ask for it at once. MIRROR, where set, is the archive to take it from; without it, a suite
# that deb.debian.org no longer has (bullseye, once its support ends) is taken from
# archive.debian.org.

include_guard()

function(fn_debian_root suite var)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" UNPACK PACKAGES)
    set(${var} "" PARENT_SCOPE)
    set(cache "$ENV{XDG_CACHE_HOME}")
    if(NOT cache AND DEFINED ENV{HOME})
        set(cache "$ENV{HOME}/.cache")
    endif()
    set(name debian-${suite})
    set(extra "")
    if(arg_PACKAGES)
        list(SORT arg_PACKAGES)
        list(REMOVE_DUPLICATES arg_PACKAGES)
        list(JOIN arg_PACKAGES "+" joined)
        string(APPEND name "+${joined}")
        list(JOIN arg_PACKAGES "," joined)
        set(extra --include=${joined})
    endif()
    set(tarball "${cache}/fn/${name}.tar.gz")
    find_program(fn_mmdebstrap mmdebstrap)
    set(keyring /usr/share/keyrings/debian-archive-keyring.gpg)
    set(why "")
    if(NOT cache)
        set(why "a home (HOME or XDG_CACHE_HOME), to keep Debian's ${suite} root in")
    elseif(NOT EXISTS "${tarball}" AND NOT fn_mmdebstrap)
        set(why "mmdebstrap (Debian: mmdebstrap), to make Debian's ${suite} root")
    elseif(NOT EXISTS "${tarball}" AND NOT EXISTS ${keyring})
        set(why "Debian's keyring (Debian: debian-archive-keyring), to check Debian's ${suite}")
    endif()
    if(why)
        set(fn_debian_root_skipped "needs ${why}" PARENT_SCOPE)
        return()
    endif()
    set(mirrors ${MIRROR})
    if(NOT mirrors)
        set(mirrors http://deb.debian.org/debian http://archive.debian.org/debian)
    endif()

    file(MAKE_DIRECTORY "${cache}/fn")
    file(LOCK "${cache}/fn/${name}.lock" GUARD FUNCTION TIMEOUT 1800)
    if(NOT EXISTS "${tarball}")
        fn_debian_root_make()
    endif()
    # unpacked without it: a tarball is only ever put in place whole
    file(LOCK "${cache}/fn/${name}.lock" RELEASE)
    if(NOT EXISTS "${tarball}")
        return()
    endif()
    set(${var} "${tarball}" PARENT_SCOPE)
    if(arg_UNPACK)
        file(REMOVE_RECURSE "${arg_UNPACK}")
        file(MAKE_DIRECTORY "${arg_UNPACK}")
        # as root, tar keeps the devices, owners and modes that a root is made of
        execute_process(COMMAND tar --numeric-owner -xzf "${tarball}" -C "${arg_UNPACK}"
                        RESULT_VARIABLE failed ERROR_VARIABLE log)
        if(failed)
            message(FATAL_ERROR "cannot unpack ${tarball} into ${arg_UNPACK}:\n${log}")
        endif()
        file(READ "${arg_UNPACK}/etc/apt/sources.list" sources)
        set(${var} "${arg_UNPACK}" PARENT_SCOPE)
    else()
        execute_process(COMMAND tar -xzOf "${tarball}" ./etc/apt/sources.list
                        OUTPUT_VARIABLE sources)
    endif()
    # the source that mmdebstrap was given, as it leaves it in the root: deb [signed-by=…] URL
    string(REGEX MATCH "^deb [^ ]+ ([^ ]+)" _ "${sources}")
    set(fn_debian_root_mirror "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(fn_debian_root_skipped "" PARENT_SCOPE)
endfunction()

# Makes the tarball from the first of mirrors that has the suite, or says in
# fn_debian_root_skipped why it could not. The variant apt: the packages Essential to Debian,
# and apt, and PACKAGES. Signed-By, not --keyring: apt takes no other key, the host's included.
macro(fn_debian_root_make)
    set(made "${cache}/fn/${name}.new.tar.gz")
    set(tmp "${cache}/fn/${name}.tmp") # mmdebstrap's, where a killed run leaves it
    set(logs "")
    foreach(mirror IN LISTS mirrors)
        file(REMOVE_RECURSE "${tmp}" "${made}")
        file(MAKE_DIRECTORY "${tmp}")
        string(TIMESTAMP start "%s")
        # In English, which the next lines read.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${tmp} LC_ALL=C
                                ${fn_mmdebstrap} --variant=apt --mode=root ${extra} ${suite}
                                "${made}"
                                "deb [signed-by=${keyring}] ${mirror} ${suite} main"
                        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
        string(TIMESTAMP end "%s")
        string(APPEND logs "${mirror}:\n${log}\n")
        file(WRITE "${cache}/fn/${name}.log" "${logs}")
        file(REMOVE_RECURSE "${tmp}")
        if(NOT failed)
            file(RENAME "${made}" "${tarball}")
            math(EXPR took "${end} - ${start}")
            message(STATUS "mmdebstrap made the ${suite} root from ${mirror} in ${took} s")
            break()
        endif()
        file(REMOVE "${made}")
        # Only a suite the archive does not have, or an archive out of reach, tries the next.
        if(NOT log MATCHES "does not have a Release file|Failed to fetch")
            message(FATAL_ERROR "mmdebstrap of ${suite} failed (see "
                                "${cache}/fn/${name}.log):\n${log}")
        endif()
    endforeach()
    if(NOT EXISTS "${tarball}")
        list(JOIN mirrors ", " mirrors)
        set(fn_debian_root_skipped "needs Debian's archive (${mirrors}), which cannot be reached \
or has no ${suite} (see ${cache}/fn/${name}.log)" PARENT_SCOPE)
    endif()
endmacro()
