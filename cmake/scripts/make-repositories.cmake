# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run under cmake -P by the release's build: makes in PACKS the release's package repositories,
# from the packages the manifest names and nothing else, all but their signatures, which the
# last step makes. What users install once, fn.sources and fn.repo, naming URL, and where KEYS
# (fingerprints in GNUPGHOME) are given, the keyring, as <fn_repository_keyring>.pgp (binary, for
# apt's Signed-By) and .asc, and the last key alone as last-key.asc; then each format's
# repository, made by its module
# (fn_<module>_repository_make): apt/ with the keyring package, rpm/, arch/<machine>/.
# Everything is dated SOURCE_DATE_EPOCH, so that the same packages give the same repositories.
#   cmake -DMANIFEST=release.json -DPACKS=... -DURL=... [-DGPG=... -DKEYS=...]
#         -DCONTACT=... -DLICENSE=... -P make-repositories.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../repository-layout.cmake)
string(REPLACE "," ";" KEYS "${KEYS}")

set(epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT epoch)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH dates the repositories, and is not set")
endif()

# What users install once. The key, exported minimal: without others' signatures on it.
foreach(format IN LISTS fn_formats)
    fn_format_hook(setup ${format} repository_setup)
    if(setup)
        cmake_language(CALL ${setup} name text "${URL}")
        file(WRITE "${PACKS}/${name}" "${text}")
    endif()
endforeach()
set(signed OFF)
if(KEYS)
    set(signed ON)
    foreach(form IN ITEMS pgp asc)
        set(armor "")
        if(form STREQUAL "asc")
            set(armor --armor)
        endif()
        fn_repository_run("${PACKS}" ${GPG} --batch --export-options export-minimal ${armor}
                          --output ${fn_repository_keyring}.${form}.tmp --export ${KEYS})
        file(RENAME "${PACKS}/${fn_repository_keyring}.${form}.tmp"
                    "${PACKS}/${fn_repository_keyring}.${form}")
    endforeach()
    # and the last key alone, for the modules: the one that signs the .rpm files
    list(GET KEYS -1 last)
    fn_repository_run("${PACKS}" ${GPG} --batch --export-options export-minimal --armor
                      --output last-key.asc.tmp --export ${last})
    file(RENAME "${PACKS}/last-key.asc.tmp" "${PACKS}/last-key.asc")
endif()

foreach(format IN LISTS fn_formats)
    fn_format_hook(make ${format} repository_make)
    if(make)
        cmake_language(CALL ${make} "${MANIFEST}" "${PACKS}" ${epoch} ${signed} "${CONTACT}"
                       "${LICENSE}")
    endif()
endforeach()
