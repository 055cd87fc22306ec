# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Every file of the release whose signature a user or a client checks carries one by each key
# the manifest names, and gpgv verifies each against the release's keyring: SHA256SUMS and the
# sources (.asc), apt's Release (InRelease, Release.gpg), the rpm repository's repomd.xml (.asc),
# and each pacman database and package (.sig). A missing or bad signature, or one key's
# missing from it, fails, naming the file. An unsigned release holds no signature and no
# keyring. (Each .rpm holds one signature, the last key's: rpm-repo.cmake checks those.)
#   cmake -DDIST=build/dist -DMANIFEST=release.json -P signatures.cmake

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
if(NOT GPGV)
    message(FATAL_ERROR "The release is signed, and its signatures need gpgv to check "
                        "(Debian: gpgv)")
endif()
set(keyring "${DIST}/fn-archive-keyring.pgp")
if(NOT EXISTS "${keyring}")
    message(FATAL_ERROR "The release is signed, but has no fn-archive-keyring.pgp")
endif()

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
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The release is signed by [${keys}], as its manifest says, but:\n  "
                        "${problems}")
endif()
list(LENGTH keys count)
message(STATUS "${checked} signatures, each by the ${count} keys [${keys}], verify with gpgv")
