# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Every signature of the release, as the strictest of its clients verifies it: each detached
# one (SHA256SUMS.asc, the sources', apt's Release.gpg, the rpm repository's, pacman's .sig)
# with sqv, Sequoia's verifier that Debian 13's apt runs, and with gpgv, against the release's
# keyring alone; apt's InRelease, which sqv takes only split, with gpgv. Each is made with
# SHA-512, whatever the key prefers, and a changed copy of SHA256SUMS is refused by both.
#   with-gnupg.sh cmake -DMANIFEST=release.json -DDIST=... -DWORK=... -DSQV=... -DGPGV=...
#       -P release-signatures.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_artifacts(signatures "${manifest}" signature)
set(keyring "${DIST}/fn-archive-keyring.pgp")
if(NOT signatures OR NOT EXISTS "${keyring}")
    message("skipped: the release is unsigned")
    return()
endif()
find_program(GPG gpg)
set(gnupg "$ENV{FN_TEST_GNUPGHOME}")
if(NOT GPG OR NOT GPGV OR NOT gnupg)
    message("skipped: needs gpg, gpgv, and FN_TEST_GNUPGHOME from with-gnupg.sh")
    return()
endif()
set(ENV{GNUPGHOME} "${gnupg}") # for gpg --list-packets, which reads no key
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(problems "")
set(count 0)
# verify(NAME SIGNATURE FILE RESULT): RESULT is "good" or "bad" as verifier NAME finds it.
function(verify name signature file result)
    if(name STREQUAL "sqv")
        set(command ${SQV} --keyring "${keyring}" "${signature}" "${file}")
    elseif(file)
        set(command ${GPGV} --keyring "${keyring}" "${signature}" "${file}")
    else()
        set(command ${GPGV} --keyring "${keyring}" "${signature}") # clearsigned
    endif()
    execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE out
                    RESULT_VARIABLE failed)
    set(${result} good PARENT_SCOPE)
    if(failed)
        set(${result} "bad: ${out}" PARENT_SCOPE)
    endif()
endfunction()
foreach(i IN LISTS signatures)
    string(JSON name GET "${manifest}" artifacts ${i} file)
    set(signature "${DIST}/${name}")
    string(REGEX REPLACE "\\.(asc|sig|gpg)$" "" signed "${signature}")
    set(verifiers gpgv)
    if(signed STREQUAL signature) # InRelease, the signature about its text
        set(signed "")
    elseif(SQV)
        list(APPEND verifiers sqv)
    endif()
    foreach(verifier IN LISTS verifiers)
        verify(${verifier} "${signature}" "${signed}" result)
        if(NOT result STREQUAL "good")
            list(APPEND problems "${verifier} refuses ${name}: ${result}")
        endif()
    endforeach()
    execute_process(COMMAND ${GPG} --batch --list-packets "${signature}"
                    OUTPUT_VARIABLE packets ERROR_QUIET)
    string(REGEX MATCHALL "digest algo [0-9]+" digests "${packets}")
    list(REMOVE_DUPLICATES digests)
    if(NOT digests STREQUAL "digest algo 10")
        list(APPEND problems "${name} is not signed with SHA-512 alone: ${digests}")
    endif()
    math(EXPR count "${count} + 1")
endforeach()
# A changed file, refused.
file(READ "${DIST}/SHA256SUMS" sums)
file(WRITE "${WORK}/SHA256SUMS" "${sums}\n")
set(verifiers gpgv)
if(SQV)
    list(APPEND verifiers sqv)
endif()
foreach(verifier IN LISTS verifiers)
    verify(${verifier} "${DIST}/SHA256SUMS.asc" "${WORK}/SHA256SUMS" result)
    if(result STREQUAL "good")
        list(APPEND problems "${verifier} takes a changed SHA256SUMS")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The release's signatures:\n  ${problems}")
endif()
message(STATUS "${count} signatures verify")
if(NOT SQV)
    message("skipped: needs sqv (Debian: sqv), after gpgv's checks")
endif()
