# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# musl for FN_TARGET, from Debian's source package: apt fetches it and checks it against the
# signed index, dpkg-source checks it against its .dsc and applies Debian's patches, and it is
# built with the target's compiler into FN_MUSL, in the build tree, once: every later configure
# of the tree, and every build a test makes inside it, reuses it. Nothing is installed.
# Included by cross.cmake with `compiler` and `flags` (the table's ABI flags) set; sets
# fn_musl, the folder to name in flags, and fn_source_packages,
# "PREFIX|PACKAGE|VERSION|COPYRIGHT|FETCHED" for the notices (FETCHED: what apt fetched).

include(${CMAKE_CURRENT_LIST_DIR}/musl-version.cmake)
set(FN_MUSL "${CMAKE_BINARY_DIR}/musl" CACHE PATH
    "musl for the target, built from Debian's source package musl ${fn_musl_version}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FN_MUSL)
# musl's configure and make, and the flags that name it, take its folder unquoted: where the
# tree's path has a space, a "$" or the like, fn_musl is a link to it.
include(${CMAKE_CURRENT_LIST_DIR}/paths.cmake)
file(MAKE_DIRECTORY "${FN_MUSL}")
fn_safe_path(fn_musl "${FN_MUSL}" "${fn_unsafe_for_shell}")
if(NOT fn_musl)
    fn_temp_dir(tmp)
    message(FATAL_ERROR "musl cannot be built in ${FN_MUSL}, nor through a link in ${tmp}: make "
                        "reads a character of each path. Set TMPDIR to a plain folder.")
endif()
set(fn_source_packages
    "${fn_musl}|musl|${fn_musl_version}|${FN_MUSL}/copyright|${FN_MUSL}/debian-source")

# The flags of Debian's hardening for a library that the compiler takes for this machine; musl
# keeps the stack protector out of what runs before it is set up. Not -fcf-protection: musl's
# assembly is not marked for it, so no program of it can be, and i386's -march=i486 refuses it.
string(REGEX REPLACE "g\\+\\+$" "" cross_prefix "${compiler}")
set(musl_cflags -O2 ${flags})
foreach(flag -fstack-protector-strong -fstack-clash-protection)
    execute_process(COMMAND ${cross_prefix}gcc -Werror ${flag} -x c -c - -o /dev/null
                    INPUT_FILE /dev/null RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
    if(NOT refused)
        list(APPEND musl_cflags ${flag})
    endif()
endforeach()
list(JOIN musl_cflags " " musl_cflags)
set(stamp "musl ${fn_musl_version} ${FN_TARGET} ${cross_prefix} ${musl_cflags}\n")
set(built "")
if(EXISTS "${FN_MUSL}/stamp")
    file(READ "${FN_MUSL}/stamp" built)
endif()
if(built STREQUAL stamp)
    return()
endif()

# The same library wherever the tree is.
string(APPEND musl_cflags " -ffile-prefix-map=${fn_musl}/src=musl")

function(musl_step what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${fn_musl}/src
                    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
    file(APPEND ${FN_MUSL}/build.log "${log}")
    if(failed)
        message(FATAL_ERROR "musl ${fn_musl_version} for ${FN_TARGET}: ${what} failed; "
                            "see ${FN_MUSL}/build.log")
    endif()
endfunction()

# The source package, fetched once for the tree.
set(dsc ${FN_MUSL}/debian-source/musl_${fn_musl_version}.dsc)
if(NOT EXISTS ${dsc})
    find_program(FN_APT_GET apt-get)
    if(NOT FN_APT_GET)
        message(FATAL_ERROR "${FN_TARGET} links musl built from Debian's source package, which "
                            "apt-get fetches: this machine has no apt-get")
    endif()
    file(REMOVE_RECURSE ${FN_MUSL}/debian-source)
    file(MAKE_DIRECTORY ${FN_MUSL}/debian-source)
    # In English, which the advice below reads.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE LC_ALL=C
                            ${FN_APT_GET} source --download-only musl=${fn_musl_version}
                    WORKING_DIRECTORY ${FN_MUSL}/debian-source
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    if(failed)
        file(REMOVE_RECURSE ${FN_MUSL}/debian-source)
        set(advice "")
        # apt's words where it has no deb-src entry, or none that lists this version
        if(said MATCHES "deb-src|Unable to find a source package|Can not find version")
            # For the shell, in single quotes: the path may hold "$" or a backquote.
            string(REPLACE "'" "'\\''" quoted "${CMAKE_CURRENT_LIST_DIR}/debian-src.sources")
            string(CONCAT advice "\napt needs the deb-src entry of ${CMAKE_CURRENT_LIST_DIR}/"
                "debian-src.sources. As root:\n  cp '${quoted}' /etc/apt/sources.list.d/"
                "\n  apt-get update\nthen configure again.")
        endif()
        message(FATAL_ERROR "${FN_TARGET} links musl built from Debian's source package musl "
            "${fn_musl_version}, which apt could not fetch:\n${said}${advice}")
    endif()
endif()

message(STATUS "Building musl ${fn_musl_version} for ${FN_TARGET} in ${FN_MUSL}")
find_program(FN_DPKG_SOURCE dpkg-source)
find_program(FN_MAKE NAMES gmake make)
if(NOT FN_DPKG_SOURCE OR NOT FN_MAKE)
    message(FATAL_ERROR "Building musl for ${FN_TARGET} needs dpkg-source and make; on Debian: "
                        "apt-get install dpkg-dev make")
endif()
file(REMOVE_RECURSE ${FN_MUSL}/src ${FN_MUSL}/include ${FN_MUSL}/lib ${FN_MUSL}/stamp)
file(WRITE ${FN_MUSL}/build.log "")
# No keyring checks the .dsc's own signature here: apt checked the .dsc against the signed index.
execute_process(COMMAND ${FN_DPKG_SOURCE} --no-copy -x ${dsc} ${FN_MUSL}/src
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
file(APPEND ${FN_MUSL}/build.log "${log}")
if(failed)
    message(FATAL_ERROR "dpkg-source could not unpack ${dsc}:\n${log}\nRemove "
                        "${FN_MUSL}/debian-source to fetch it again.")
endif()
# A configure in the foreground takes as many jobs as the build would.
set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
if(NOT jobs)
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
musl_step(configure ${CMAKE_COMMAND} -E env CROSS_COMPILE=${cross_prefix}
          ./configure --target=${FN_TARGET} --prefix=${fn_musl} --disable-shared
                      --disable-wrapper "CFLAGS=${musl_cflags}")
musl_step(make ${FN_MAKE} -j${jobs} install-headers install-libs)
file(COPY_FILE ${FN_MUSL}/src/debian/copyright ${FN_MUSL}/copyright)
file(REMOVE_RECURSE ${FN_MUSL}/src)
file(WRITE ${FN_MUSL}/stamp "${stamp}")
