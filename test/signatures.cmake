# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Every file of the release whose signature a user or a client checks carries one by each key
# the manifest names, and gpgv verifies each against the release's keyring: SHA256SUMS and the
# sources (.asc), apt's Release (InRelease, Release.gpg), the rpm repository's repomd.xml (.asc),
# and each pacman database and package (.sig); so does SQV, Sequoia's verifier that Debian
# 13's apt runs, each detached one (it takes InRelease only split). Each is made with SHA-512
# alone, whatever the key prefers, and a changed SHA256SUMS is refused by both. A missing or bad
# signature, or one key's missing from it, fails, naming the file. An unsigned release holds no
# signature and no keyring. (Each .rpm holds one signature, the last key's: rpm-repo.cmake
# checks those.) Without sqv, the test is skipped after gpgv's checks.
#   cmake -DDIST=build/dist -DMANIFEST=release.json -DWORK=... [-DSQV=...] -P signatures.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
fn_manifest_signing_keys(keys "${MANIFEST}")
file(READ "${MANIFEST}" manifest)
fn_glob_escape(dist "${DIST}")

if(NOT keys)
    file(GLOB_RECURSE signatures RELATIVE "${DIST}" "${dist}/*.asc" "${dist}/*.sig"
         "${dist}/*.gpg" "${dist}/*.pgp" "${dist}/*/InRelease")
    if(signatures)
        message(FATAL_ERROR "The release is unsigned, as its manifest says, but holds "
                            "[${signatures}]")
    endif()
    message("skipped: the release is unsigned, and holds no signature")
    return()
endif()

find_program(GPGV gpgv)
find_program(GPG gpg)
if(NOT GPGV OR NOT GPG)
    message(FATAL_ERROR "The release is signed, and its signatures need gpgv and gpg to check "
                        "(Debian: gpgv, gpg)")
endif()
fn_manifest_match(keyring "${manifest}" keyring "[.]pgp$")
if(NOT keyring OR NOT EXISTS "${DIST}/${keyring}")
    message(FATAL_ERROR "The release is signed, but has no keyring .pgp [${keyring}], as its "
                        "manifest names it")
endif()
set(keyring "${DIST}/${keyring}")

# What is signed, and how: FILE=SIGNATURE, a glob each, SIGNATURE's "%" standing for FILE.
fn_manifest_file(source "${manifest}" source)
set(signed
    "SHA256SUMS=%.asc"
    "${source}=%.asc"
    "apt/dists/*/Release=InRelease"
    "apt/dists/*/Release=Release.gpg"
    "rpm/repodata/repomd.xml=%.asc"
    "arch/*/fn.db=%.sig"
    "arch/*/fn.files=%.sig"
    "arch/*/*.pkg.tar.zst=%.sig")
set(problems "")
set(checked 0)
file(MAKE_DIRECTORY "${WORK}")
foreach(pair IN LISTS signed)
    string(REGEX REPLACE "=.*" "" pattern "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" signature_of "${pair}")
    file(GLOB files RELATIVE "${DIST}" "${dist}/${pattern}")
    if(NOT files)
        list(APPEND problems "no ${pattern}, which should be signed")
    endif()
    foreach(file IN LISTS files)
        get_filename_component(dir "${file}" DIRECTORY)
        get_filename_component(name "${file}" NAME)
        string(REPLACE "%" "${name}" signature "${signature_of}")
        if(dir)
            set(signature "${dir}/${signature}")
        endif()
        set(data "${DIST}/${file}")
        if(signature MATCHES "(^|/)InRelease$")
            set(data "") # clearsigned
        endif()
        if(NOT EXISTS "${DIST}/${signature}")
            list(APPEND problems "${signature} is missing")
            continue()
        endif()
        execute_process(COMMAND ${GPGV} --homedir "${WORK}" --keyring "${keyring}"
                                --status-fd 1 "${DIST}/${signature}" ${data}
                        OUTPUT_VARIABLE status ERROR_VARIABLE said RESULT_VARIABLE bad)
        # VALIDSIG's last field is the fingerprint of the key that signed, or of its primary.
        string(REGEX MATCHALL "VALIDSIG [^\n]* ([0-9A-F]+)\n" valid "${status}")
        list(TRANSFORM valid REPLACE ".* ([0-9A-F]+)\n$" "\\1")
        set(lacking "")
        foreach(key IN LISTS keys)
            if(NOT key IN_LIST valid)
                list(APPEND lacking ${key})
            endif()
        endforeach()
        if(bad OR lacking)
            string(STRIP "${said}" said)
            list(APPEND problems "${signature} is not signed by [${lacking}] (${said})")
        endif()
        if(SQV AND data)
            execute_process(COMMAND ${SQV} --keyring "${keyring}" "${DIST}/${signature}" ${data}
                            OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE bad)
            if(bad)
                string(STRIP "${said}" said)
                list(APPEND problems "sqv refuses ${signature}: ${said}")
            endif()
        endif()
        # each signature's hash (InRelease's, from its signature block alone)
        set(packets "${DIST}/${signature}")
        if(NOT data)
            file(READ "${packets}" text)
            string(FIND "${text}" "-----BEGIN PGP SIGNATURE-----" at)
            string(SUBSTRING "${text}" ${at} -1 text)
            set(packets "${WORK}/block.asc")
            file(WRITE "${packets}" "${text}")
        endif()
        execute_process(COMMAND ${GPG} --homedir "${WORK}" --batch --list-packets "${packets}"
                        OUTPUT_VARIABLE listed ERROR_QUIET)
        string(REGEX MATCHALL "digest algo [0-9]+" digests "${listed}")
        list(REMOVE_DUPLICATES digests)
        if(NOT digests STREQUAL "digest algo 10")
            list(APPEND problems "${signature} is not made with SHA-512 alone: [${digests}]")
        endif()
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()
# A changed SHA256SUMS, refused.
file(READ "${DIST}/SHA256SUMS" sums)
file(WRITE "${WORK}/SHA256SUMS" "${sums}\n")
foreach(verifier GPGV SQV)
    if(${verifier})
        execute_process(COMMAND ${${verifier}} --keyring "${keyring}" "${DIST}/SHA256SUMS.asc"
                                "${WORK}/SHA256SUMS"
                        RESULT_VARIABLE bad OUTPUT_QUIET ERROR_QUIET)
        if(NOT bad)
            list(APPEND problems "${verifier} takes a changed SHA256SUMS")
        endif()
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The release is signed by [${keys}], as its manifest says, but:\n  "
                        "${problems}")
endif()
list(LENGTH keys count)
set(by "")
if(SQV)
    set(by " and sqv")
endif()
message(STATUS "${checked} signatures, each by the ${count} keys [${keys}] with SHA-512, "
               "verify with gpgv${by}")
if(NOT SQV)
    message("skipped: needs sqv (Debian: sqv), after gpgv's checks")
endif()
