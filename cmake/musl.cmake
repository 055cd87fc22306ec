# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# musl for FN_TARGET, from Debian's source package at the version and .dsc checksum that
# musl-version.cmake pins (or FN_MUSL_VERSION and FN_MUSL_SHA256 name): taken from the user's
# cache, ${XDG_CACHE_HOME:-$HOME/.cache}/fn/musl_VERSION/, where a machine keeps it for every
# build, or else fetched there by apt, which checks it against the signed index; the .dsc is
# checked against the checksum, and dpkg-source checks the rest against the .dsc and applies
# Debian's patches. It is built with the target's compiler into FN_MUSL, in the build tree,
# once: every later configure of the tree, and every build a test makes inside it, reuses it.
# Nothing is installed.
# Included by cross.cmake with `compiler` and `flags` (the table's ABI flags) set; sets
# fn_musl, the folder to name in flags, and fn_source_packages,
# "PREFIX|PACKAGE|VERSION|COPYRIGHT|FETCHED" for the notices (FETCHED: the source built on).

include(${CMAKE_CURRENT_LIST_DIR}/musl-version.cmake) # with FN_MUSL_VERSION, FN_MUSL_SHA256
set(musl_version "${fn_musl_version}")
set(musl_sha256 "${fn_musl_sha256}")
if(FN_MUSL_VERSION AND NOT FN_MUSL_VERSION STREQUAL fn_musl_version)
    set(musl_version "${FN_MUSL_VERSION}")
    set(musl_sha256 "${FN_MUSL_SHA256}") # empty: fn_musl_source asks for it
elseif(FN_MUSL_SHA256 AND NOT FN_MUSL_SHA256 STREQUAL fn_musl_sha256)
    message(FATAL_ERROR "FN_MUSL_SHA256 is not the SHA-256 that ${CMAKE_CURRENT_LIST_DIR}/"
                        "musl-version.cmake pins for musl ${fn_musl_version}: ${fn_musl_sha256}")
endif()
set(FN_MUSL "${CMAKE_BINARY_DIR}/musl" CACHE PATH
    "musl for the target, built from Debian's source package musl")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FN_MUSL FN_MUSL_VERSION FN_MUSL_SHA256)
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
    "${fn_musl}|musl|${musl_version}|${FN_MUSL}/copyright|${FN_MUSL}/debian-source")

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
set(stamp "musl ${musl_version} ${musl_sha256} ${FN_TARGET} ${cross_prefix} ${musl_cflags}\n")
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
        message(FATAL_ERROR "musl ${musl_version} for ${FN_TARGET}: ${what} failed; "
                            "see ${FN_MUSL}/build.log")
    endif()
endfunction()

# The source package, kept in the user's cache for every build of the machine, where a copy of
# it can be put too; or in the tree, where there is no home to keep it in, or none that can be
# written (reprotest's HOME=/nonexistent/..., which a build as root must not make). The lock
# musl_VERSION.lock beside it is held while it is checked and fetched: two builds may configure
# at once.
set(cache "$ENV{XDG_CACHE_HOME}")
if(NOT cache AND IS_DIRECTORY "$ENV{HOME}")
    set(cache "$ENV{HOME}/.cache")
endif()
set(store "${FN_MUSL}/fetched")
if(cache)
    execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${cache}/fn"
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
        execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${cache}/fn/musl_${musl_version}.lock"
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT failed)
        set(store "${cache}/fn/musl_${musl_version}")
    endif()
endif()

# fn_musl_source(VERSION SHA256): store holds Debian's source package musl VERSION whose .dsc has
# SHA256, fetched by apt if it did not; or configure stops, saying where it can be had.
function(fn_musl_source version sha256)
    get_filename_component(parent "${store}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(LOCK "${store}.lock" GUARD FUNCTION TIMEOUT 600)
    set(dsc "${store}/musl_${version}.dsc")
    set(pins "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/musl-version.cmake pins")
    if(NOT version STREQUAL fn_musl_version)
        set(pins "FN_MUSL_SHA256 gives")
    endif()
    if(EXISTS "${dsc}" AND sha256) # else apt's signed index names the SHA-256 to give
        file(SHA256 "${dsc}" sum)
        if(sum STREQUAL sha256)
            return()
        endif()
        message(FATAL_ERROR "${dsc} is not Debian's musl ${version}: its SHA-256 is ${sum}, not "
                            "the ${sha256} that ${pins}. Remove ${store} to fetch it again.")
    endif()

    string(REPLACE "+" "%2B" url_version "${version}")
    string(REPLACE ":" "%3A" url_version "${url_version}")
    string(CONCAT elsewhere "Debian's snapshot archive keeps every version: put the files of "
        "https://snapshot.debian.org/package/musl/${url_version}/ (musl_${version}.dsc and "
        "the files it lists) into ${store}/, and configure again: it checks the .dsc against "
        "the SHA-256 that ${pins}, and dpkg-source the rest against the .dsc.")
    string(CONCAT wants "${FN_TARGET} links musl built from Debian's source package musl "
                        "${version}, which ${store} does not hold")
    find_program(FN_APT_GET apt-get)
    find_program(FN_APT_CACHE apt-cache)
    if(NOT FN_APT_GET OR NOT FN_APT_CACHE)
        message(FATAL_ERROR "${wants}, and which apt would fetch: this machine has no apt.\n"
                            "${elsewhere}")
    endif()
    # What the index offers, from the lists on disk: each version's .dsc and its SHA-256. In
    # English, which the advice below reads.
    set(english ${CMAKE_COMMAND} -E env --unset=LANGUAGE LC_ALL=C)
    execute_process(COMMAND ${english} ${FN_APT_CACHE} showsrc --only-source musl
                    OUTPUT_VARIABLE index ERROR_VARIABLE said RESULT_VARIABLE failed)
    string(REGEX MATCHALL "\n [0-9a-f]+ [0-9]+ musl_[^ \n]+[.]dsc" listed "\n${index}")
    set(offered "")
    foreach(line IN LISTS listed)
        string(REGEX MATCH " ([0-9a-f]+) [0-9]+ musl_(.+)[.]dsc$" _ "${line}")
        string(LENGTH "${CMAKE_MATCH_1}" length)
        if(length EQUAL 64) # Checksums-Sha256, not Files' MD5
            list(APPEND offered "${CMAKE_MATCH_2}")
            set(sha256_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES offered)
    if(failed OR NOT offered)
        string(STRIP "${said}" said)
        # For the shell, in single quotes: the path may hold "$" or a backquote.
        string(REPLACE "'" "'\\''" quoted "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian-src.sources")
        message(FATAL_ERROR "${wants}, and apt's index offers no source package musl:\n"
            "${said}\napt needs the deb-src entry of ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/"
            "debian-src.sources. As root:\n  cp '${quoted}' /etc/apt/sources.list.d/\n  "
            "apt-get update\nthen configure again. Or: ${elsewhere}")
    endif()
    if(NOT version IN_LIST offered)
        set(choices "")
        foreach(other IN LISTS offered)
            string(APPEND choices "\n  -DFN_MUSL_VERSION=${other} "
                                  "-DFN_MUSL_SHA256=${sha256_${other}}")
        endforeach()
        string(REPLACE ";" ", " offered "${offered}")
        set(no "does not offer")
        if(version STREQUAL fn_musl_version)
            set(no "no longer offers")
        endif()
        message(FATAL_ERROR "${wants}, and which apt's index ${no} (it offers ${offered}).\n"
            "To build on it: ${elsewhere}\nTo move on deliberately to a version the index "
            "offers, configure with it and its .dsc's SHA-256, as apt's signed index lists "
            "them:${choices}\nThe release's SBOM and .buildinfo then name it; the "
            "release's bytes are those of that version, not of the pinned "
            "${fn_musl_version}.")
    endif()
    if(NOT sha256)
        message(FATAL_ERROR "FN_MUSL_VERSION=${version} needs FN_MUSL_SHA256, the SHA-256 of "
            "its .dsc; apt's signed index lists it as ${sha256_${version}}: to build on it,\n"
            "  -DFN_MUSL_SHA256=${sha256_${version}}")
    endif()
    if(NOT sha256_${version} STREQUAL sha256)
        message(FATAL_ERROR "${wants}, and apt's index offers another musl ${version}: its "
            ".dsc's SHA-256 is ${sha256_${version}}, not the ${sha256} that ${pins}.\n"
            "${elsewhere}")
    endif()
    # Fetched aside and put in place whole, once checked.
    file(REMOVE_RECURSE "${store}.new")
    file(MAKE_DIRECTORY "${store}.new")
    execute_process(COMMAND ${english} ${FN_APT_GET} source --download-only musl=${version}
                    WORKING_DIRECTORY "${store}.new"
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    set(sum "")
    if(EXISTS "${store}.new/musl_${version}.dsc")
        file(SHA256 "${store}.new/musl_${version}.dsc" sum)
    endif()
    if(failed OR NOT sum STREQUAL sha256)
        file(REMOVE_RECURSE "${store}.new")
        message(FATAL_ERROR "${wants}, and apt could not fetch it, or not with the SHA-256 "
                            "that ${pins}:\n${said}\n${elsewhere}")
    endif()
    file(RENAME "${store}.new" "${store}")
endfunction()

# The source package, in the tree once it is checked.
set(dsc ${FN_MUSL}/debian-source/musl_${musl_version}.dsc)
set(sum "")
if(EXISTS ${dsc})
    file(SHA256 ${dsc} sum)
endif()
if(NOT musl_sha256 OR NOT sum STREQUAL "${musl_sha256}")
    fn_musl_source(${musl_version} "${musl_sha256}")
    file(REMOVE_RECURSE ${FN_MUSL}/debian-source)
    file(COPY "${store}/" DESTINATION ${FN_MUSL}/debian-source)
endif()

message(STATUS "Building musl ${musl_version} for ${FN_TARGET} in ${FN_MUSL}")
find_program(FN_DPKG_SOURCE dpkg-source)
find_program(FN_MAKE NAMES gmake make)
if(NOT FN_DPKG_SOURCE OR NOT FN_MAKE)
    message(FATAL_ERROR "Building musl for ${FN_TARGET} needs dpkg-source and make; on Debian: "
                        "apt-get install dpkg-dev make")
endif()
file(REMOVE_RECURSE ${FN_MUSL}/src ${FN_MUSL}/include ${FN_MUSL}/lib ${FN_MUSL}/stamp)
file(WRITE ${FN_MUSL}/build.log "")
# No keyring checks the .dsc's own signature here: its checksum is pinned.
execute_process(COMMAND ${FN_DPKG_SOURCE} --no-copy -x ${dsc} ${FN_MUSL}/src
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
file(APPEND ${FN_MUSL}/build.log "${log}")
if(failed)
    message(FATAL_ERROR "dpkg-source could not unpack ${dsc}:\n${log}\nRemove ${store} and "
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
