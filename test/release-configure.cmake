# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's configure, again and again in a clone of the last commit: signed with a key
# named in FN_SIGNING_KEY, it stays signed by it when configured again without the variable (as
# the build does by itself after a pull), stops when the key is no longer in the keyring, and
# is unsigned only when asked (-DFN_SIGNING_KEY=); an address it cannot publish stops it too.
#   with-gnupg.sh cmake -DSOURCE=... -DWORK=... -P release-configure.cmake

cmake_policy(VERSION 3.25)
find_program(GIT git)
find_program(GPG gpg)
set(gnupg "$ENV{FN_TEST_GNUPGHOME}")
if(NOT GIT OR NOT GPG OR NOT gnupg)
    message("skipped: needs git, gpg, and FN_TEST_GNUPGHOME from with-gnupg.sh")
    return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")
set(clone "${WORK}/fn")
execute_process(COMMAND ${GIT} clone --quiet "${SOURCE}" "${clone}" RESULT_VARIABLE failed)
set(ENV{GNUPGHOME} "${gnupg}")
execute_process(COMMAND ${GPG} --batch --quiet --pinentry-mode loopback --passphrase ""
                        --quick-generate-key "kept <kept@fn.invalid>" rsa3072 sign 1y)
execute_process(COMMAND ${GPG} --batch --with-colons --list-secret-keys "<kept@fn.invalid>"
                OUTPUT_VARIABLE listing ERROR_QUIET)
if(failed OR NOT listing MATCHES "\nfpr:+([0-9A-F]+):")
    message(FATAL_ERROR "No clone of ${SOURCE}, or no key to sign with")
endif()
set(key ${CMAKE_MATCH_1})

# Each case: the environment and arguments of a configure, one after the other in the same
# folder, and what it must say; "!" before it: and fail. {home} is the keyring's GnuPG home,
# {empty} one without the key: neither is written out.
set(cases
    "named|GNUPGHOME={home} FN_SIGNING_KEY=${key}||The release is signed by ${key}"
    "again, without FN_SIGNING_KEY|GNUPGHOME={home}||FN_SIGNING_KEY is not set: the keys this folder was configured with sign .*The release is signed by ${key}"
    "the key gone|GNUPGHOME={empty}||!FN_SIGNING_KEY names ${key}, which is not one secret key"
    "unsigned, as asked|GNUPGHOME={home}|-DFN_SIGNING_KEY=|The release is not signed: FN_SIGNING_KEY names no key"
    "unsigned, again|GNUPGHOME={home}||The release is not signed: FN_SIGNING_KEY names no key"
    "an address without its scheme|GNUPGHOME={home}|-DFN_REPO_URL=example.org/fn|!FN_REPO_URL is \"example.org/fn\": it must be an absolute http:// or https:// URL")
set(problems "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 environment)
    list(GET case 2 arguments)
    list(GET case 3 expected)
    string(REPLACE "{home}" "${gnupg}" environment "${environment}")
    string(REPLACE "{empty}" "${WORK}/empty" environment "${environment}")
    separate_arguments(environment UNIX_COMMAND "${environment}")
    set(fails OFF)
    if(expected MATCHES "^!(.*)")
        set(fails ON)
        set(expected "${CMAKE_MATCH_1}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=FN_SIGNING_KEY ${environment}
                            ${CMAKE_COMMAND} --preset dist ${arguments}
                    WORKING_DIRECTORY "${clone}"
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    if(NOT said MATCHES "${expected}" OR (fails AND NOT failed) OR (failed AND NOT fails))
        list(APPEND problems "${name}: expected [${expected}], the configure said: ${said}")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The release's configure:\n  ${problems}")
endif()
