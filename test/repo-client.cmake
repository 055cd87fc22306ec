# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What the tests of the repositories' clients share: included by apt-repo.cmake,
# rpm-repo.cmake and pacman-repo.cmake, run by with-gnupg.sh, once fn_package_tool has found
# gpg (fn_tool_gpg). It gives gpg, in the test's own GnuPG home, and stop_agents, fail, run,
# key, the case's row (repository-cases.cmake), the release's keys and keyring (keyring_pgp,
# keyring_asc, in DIST) as its manifest names them, this machine's packages, and, for the rpm
# and pacman scripts, the refusal.

cmake_policy(VERSION 3.25) # GLOB_RECURSE does not follow the roots' links
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/artifacts.cmake) # and the target table
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/repository-cases.cmake)
set(home "$ENV{FN_TEST_GNUPGHOME}")
if(NOT IS_DIRECTORY "${home}")
    message(FATAL_ERROR "Run by with-gnupg.sh, which makes the GnuPG home for the test's keys")
endif()
set(gpg ${fn_tool_gpg} --homedir "${home}" --batch --quiet)

# Agents that gpg started, in the home, in the script's gpg_homes and in a client's root (dnf's
# pubring), are stopped however the test ends.
function(stop_agents)
    file(GLOB_RECURSE dirs LIST_DIRECTORIES true "${WORK}/*")
    list(FILTER dirs INCLUDE REGEX "/pubring$")
    foreach(dir IN LISTS home gpg_homes dirs)
        if(IS_DIRECTORY "${dir}")
            execute_process(COMMAND gpgconf --homedir "${dir}" --kill all ERROR_QUIET)
        endif()
    endforeach()
endfunction()
# fail(TEXT...): the test fails, saying the TEXTs one after the other, as they are.
function(fail)
    stop_agents()
    set(text "")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "${ARGV${i}}")
    endforeach()
    message(FATAL_ERROR "${text}")
endfunction()
# run(COMMAND...): it must pass; out is what it wrote.
function(run)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out
                    RESULT_VARIABLE failed)
    if(failed)
        string(JOIN " " command ${ARGN})
        fail("${command} failed:\n${out}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

# key(VAR UID [FAKED-TIME EXPIRES]): VAR is the fingerprint of a new test key; each script
# exports it as its client reads keys.
function(key var uid)
    set(faked "")
    set(expires never)
    if(ARGC GREATER 2)
        set(faked --faked-system-time ${ARGV2})
        set(expires ${ARGV3})
    endif()
    run(${gpg} ${faked} --passphrase "" --quick-gen-key "${uid}" rsa3072 sign ${expires})
    run(${gpg} --with-colons --list-keys "${uid}")
    string(REGEX MATCH "\nfpr:+([0-9A-F]+):" _ "${out}")
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# release_keys(FORMAT SIGNATURE): signers lists the release's keys as its manifest names them,
# keyring_pgp and keyring_asc its keyring's files, and first and second are the first and the
# last; host is this machine's target, and machine its name in FORMAT. SIGNATURE, the
# repository's, a path in DIST with {machine} standing for machine, must be there and hold a
# valid signature by each key. The script ends, skipped, where the manifest says the release is
# unsigned, where the release has no package of FORMAT for this machine, and in a rotation case
# where the manifest names one key. A macro: the skip ends the script.
macro(release_keys format signature)
    fn_manifest_signing_keys(signers "${MANIFEST}")
    list(LENGTH signers count)
    if(count EQUAL 0)
        message("skipped: the release is unsigned, as its manifest says")
        return()
    endif()
    file(READ "${MANIFEST}" _manifest)
    fn_manifest_match(keyring_pgp "${_manifest}" keyring "[.]pgp$")
    fn_manifest_match(keyring_asc "${_manifest}" keyring "[.]asc$")
    if(NOT keyring_pgp OR NOT keyring_asc)
        fail("The release is signed by [${signers}], as its manifest says, but the manifest "
             "names no keyring (.pgp and .asc)")
    endif()
    list(GET signers 0 first)
    list(GET signers -1 second)
    fn_host_target(host)
    if(NOT host OR fn_target_${host}_${format} STREQUAL "-")
        message("skipped: the release has no ${format} package for this machine")
        return()
    endif()
    set(machine ${fn_target_${host}_${format}})
    string(REPLACE "{machine}" "${machine}" signed_file "${DIST}/${signature}")
    if(NOT EXISTS "${signed_file}")
        fail("The release is signed by [${signers}], as its manifest says, but has no "
             "${signed_file}")
    endif()
    run(${gpg} --import "${DIST}/${keyring_asc}")
    # Each valid signature's VALIDSIG ends with the fingerprint of its key's primary.
    string(REGEX REPLACE "[.](asc|sig)$" "" data "${signed_file}")
    if(data STREQUAL signed_file)
        set(data "") # clearsigned
    endif()
    execute_process(COMMAND ${gpg} --status-fd 1 --verify "${signed_file}" ${data}
                    OUTPUT_VARIABLE status ERROR_VARIABLE said)
    foreach(key IN LISTS signers)
        if(NOT status MATCHES "VALIDSIG [^\n]* ${key}\n")
            fail("${signed_file} holds no valid signature by ${key}, one of the release's keys "
                 "as its manifest names them:\n${said}")
        endif()
    endforeach()
    if(count LESS 2 AND keys MATCHES "^(first|second)$")
        message("skipped: the release is signed by one key: no rotation to follow")
        return()
    endif()
endmacro()

# host_package(FORMAT VAR VERSION_VAR): VAR is the name of the release's package of FORMAT for
# this machine, as the manifest names it, and VERSION_VAR its version as FORMAT spells it.
function(host_package format var version_var)
    file(READ "${MANIFEST}" manifest)
    fn_manifest_artifacts(packed "${manifest}" ${format})
    foreach(i IN LISTS packed)
        string(JSON target GET "${manifest}" artifacts ${i} target)
        if(target STREQUAL host)
            string(JSON file GET "${manifest}" artifacts ${i} file)
            fn_version_for(version ${format}) # the checkout's, the release's own
            set(${var} "${file}" PARENT_SCOPE)
            set(${version_var} "${version}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    fail("The manifest names no ${format} package for ${host}")
endfunction()

# old_package(FORMAT VAR): VAR is fn ${OLD_VERSION}'s package of FORMAT for this machine, in OLD
# (old-release.cmake), and old_version its version.
function(old_package format var)
    fn_packed_files(packed ${OLD_VERSION} ${host})
    list(FILTER packed INCLUDE REGEX "^${format}=")
    list(TRANSFORM packed REPLACE "^[^=]*=" "")
    if(NOT packed OR NOT EXISTS "${OLD}/${packed}")
        fail("No fn ${OLD_VERSION} in ${OLD}: old-release.cmake makes it")
    endif()
    set(${var} "${OLD}/${packed}" PARENT_SCOPE)
    set(old_version ${OLD_VERSION} PARENT_SCOPE)
endfunction()

# change_repository(SIGNED-INDEX INDEX PACKAGE): the client's copy changed after signing, as
# the row's repository (KIND-HOW) says: KIND is which file, signed-index, index (a glob: each
# form of it; empty where the client has none) or package; HOW "changed", its middle byte other,
# its size kept, or "grown", a byte longer. A client that checks a size before a checksum says
# another thing for each.
function(change_repository signed_index index package)
    string(REGEX MATCH "^(signed-index|index|package)-(changed|grown)$" _ "${repository}")
    set(how ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_1 STREQUAL "signed-index")
        set(files "${signed_index}")
    elseif(CMAKE_MATCH_1 STREQUAL "package")
        set(files "${package}")
    elseif(index)
        file(GLOB files "${index}")
    endif()
    if(NOT how OR NOT files)
        fail("${CLIENT} has no file to change for ${repository}")
    endif()
    foreach(file IN LISTS files)
        if(how STREQUAL "grown")
            file(APPEND "${file}" "\n")
            continue()
        endif()
        file(SIZE "${file}" size)
        math(EXPR at "${size} / 2")
        file(READ "${file}" byte OFFSET ${at} LIMIT 1 HEX)
        set(other A)
        if(byte STREQUAL "41")
            set(other B)
        endif()
        file(WRITE "${WORK}/byte" "${other}")
        run(dd "if=${WORK}/byte" "of=${file}" bs=1 seek=${at} conv=notrunc status=none)
    endforeach()
endfunction()

# held_keys(VAR): VAR lists the keys the row's keys column has the client hold: "release" for
# the release's keyring as published, or the fingerprint of the test's key of that name (old,
# first, second, expired), which the script has made or found; one it has not fails.
function(held_keys var)
    string(REPLACE "+" ";" names "${keys}")
    set(held "")
    foreach(name IN LISTS names)
        if(name STREQUAL "release")
            list(APPEND held release)
        elseif(name MATCHES "^(old|first|second|expired)$" AND ${name})
            list(APPEND held ${${name}})
        else()
            fail("${CLIENT} has no key ${name} for ${CASE}")
        endif()
    endforeach()
    set(${var} "${held}" PARENT_SCOPE)
endfunction()

# configure_says(): the row's @placeholders@ replaced by what the test found; one the test has
# not found fails, rather than match anything.
macro(configure_says)
    string(REGEX MATCHALL "@[a-z_]+@" _names "${says}")
    foreach(_name IN LISTS _names)
        string(REPLACE "@" "" _name "${_name}")
        if(NOT DEFINED ${_name} OR "${${_name}}" STREQUAL "")
            fail("The row of ${CLIENT} ${CASE} names @${_name}@, which this case does not find")
        endif()
    endforeach()
    string(CONFIGURE "${says}" says @ONLY)
endmacro()

# says_all(LOG): LOG holds every regular expression of the row's says; said is the lines that
# match them.
function(says_all log)
    set(said "")
    foreach(phrase IN LISTS says)
        if(NOT log MATCHES "${phrase}")
            fail("${CLIENT} (${CASE}) does not say [${phrase}]:\n${log}")
        endif()
        string(REGEX MATCH "[^\n]*${phrase}[^\n]*" line "${log}")
        list(APPEND said "${line}")
    endforeach()
    list(JOIN said " / " said)
    set(said "${said}" PARENT_SCOPE)
endfunction()

# refused(WHO QUERY...): WHO, which failed (failed) writing log, installed nothing (QUERY, which
# asks for fn, fails, and root has no usr/bin/fn) and said what the row says; then the script
# ends, showing it. A macro: it ends the script.
macro(refused who)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE query ERROR_VARIABLE query
                    RESULT_VARIABLE installed)
    if(NOT failed OR NOT installed OR EXISTS "${root}/usr/bin/fn")
        fail("${who} installs fn from a repository it should refuse:\n${log}\n${query}")
    endif()
    says_all("${log}")
    stop_agents()
    message(STATUS "${who} refuses (${CASE}), installing nothing: ${said}")
    return()
endmacro()
