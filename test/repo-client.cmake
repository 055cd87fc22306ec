# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What the tests of the repositories' clients share: included by apt-repo.cmake,
# rpm-repo.cmake and pacman-repo.cmake, run by with-gnupg.sh, once fn_package_tool has found
# gpg (fn_tool_gpg). It gives gpg, in the test's own GnuPG home, and stop_agents, fail, run,
# key; the rpm and pacman scripts also the CASE row, the release's keys and the refusal.

cmake_policy(VERSION 3.25) # GLOB_RECURSE does not follow the roots' links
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
macro(fail)
    stop_agents()
    message(FATAL_ERROR ${ARGN})
endmacro()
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
    run(${gpg} ${faked} --passphrase "" --quick-gen-key "${uid}" ed25519 sign ${expires})
    run(${gpg} --with-colons --list-keys "${uid}")
    string(REGEX MATCH "\nfpr:+([0-9A-F]+):" _ "${out}")
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# case_row(OUTCOMES NO-CASE): repository and keys from CASE's row of the table cases, outcome
# and expected from the list OUTCOMES_CASE; without them the test fails, saying NO-CASE.
macro(case_row outcomes no_case)
    set(row "")
    foreach(line IN LISTS cases)
        string(REGEX REPLACE " +" ";" line "${line}")
        list(GET line 0 name)
        if(name STREQUAL CASE)
            set(row "${line}")
        endif()
    endforeach()
    if(NOT row OR NOT DEFINED ${outcomes}_${CASE})
        fail("${no_case}")
    endif()
    list(GET row 1 repository)
    list(GET row 2 keys)
    list(GET ${outcomes}_${CASE} 0 outcome)
    list(GET ${outcomes}_${CASE} 1 expected)
endmacro()

# release_keys(SIGNATURE): first and second, the IDs of the release's keys in the order they
# made SIGNATURE; a rotation case is skipped unless there are two. A macro: the skip ends the
# script.
macro(release_keys signature)
    run(${gpg} --import "${DIST}/fn-archive-keyring.asc")
    run(${gpg} --list-packets "${signature}")
    string(REGEX MATCHALL "keyid [0-9A-F]+" ids "${out}")
    list(TRANSFORM ids REPLACE "keyid " "")
    list(LENGTH ids count)
    if(NOT count EQUAL 2 AND CASE MATCHES "^rotation_")
        message("skipped: the release is signed by ${count} keys, not two")
        return()
    endif()
    list(GET ids 0 first)
    list(GET ids -1 second)
endmacro()

# refused(WHO QUERY...): WHO, which failed (failed) writing log, installed nothing (QUERY, which
# asks for fn, fails, and root has no usr/bin/fn) and said expected; then the script ends,
# showing said. A macro: it ends the script.
macro(refused who)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE query ERROR_VARIABLE query
                    RESULT_VARIABLE installed)
    if(NOT failed OR NOT installed OR EXISTS "${root}/usr/bin/fn")
        fail("${who} installs fn from a repository it should refuse:\n${log}\n${query}")
    endif()
    if(NOT log MATCHES "${expected}")
        fail("${who} refuses, but without saying [${expected}]:\n${log}")
    endif()
    stop_agents()
    message(STATUS "${who} refuses (${CASE}), installing nothing: ${said}")
    return()
endmacro()
