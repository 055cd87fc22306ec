# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Puts the release in DIR: every file of the manifest, those that PACKS holds and the signatures
# it names, made by KEY, and nothing else, with the one of format "sums" listing the others as
# `sha256sum -c` reads (UNSIGNED: the files alone, without a key). DIR is removed first and the
# release assembled beside it, in DIR.partial, which is renamed to DIR once whole: a run that
# fails or is stopped leaves no DIR, only what says it is partial.
# Each file is written under a temporary name and renamed, and is readable by all, whatever the
# umask. With GIT and SOURCE, a work tree changed since the release's build began stops it first.
#   cmake -DMANIFEST=release.json -DPACKS=... -DDIR=... [-DGPG=... -DKEY=... | -DUNSIGNED=ON]
#         [-DGIT=... -DSOURCE=...] -P assemble.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_file(sums "${manifest}" sums)
fn_manifest_artifacts(copied "${manifest}" NOT sums signature)
fn_manifest_artifacts(signatures "${manifest}" signature)
if(signatures AND NOT KEY)
    if(NOT UNSIGNED)
        message(FATAL_ERROR "${MANIFEST} names signatures, and no KEY is given to make them")
    endif()
    set(signatures "")
endif()

set(partial "${DIR}.partial")
file(REMOVE_RECURSE "${DIR}" "${partial}")
file(MAKE_DIRECTORY "${partial}")
file(CHMOD "${partial}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
# publish(NAME): the file NAME.tmp of the partial release, in place as NAME.
function(publish name)
    file(CHMOD "${partial}/${name}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(RENAME "${partial}/${name}.tmp" "${partial}/${name}")
endfunction()
# sign(NAME): NAME.asc, NAME's detached signature by KEY.
function(sign name)
    execute_process(COMMAND ${GPG} --batch --yes --local-user ${KEY} --armor --detach-sign
                            --output "${partial}/${name}.asc.tmp" "${partial}/${name}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gpg could not sign ${name} with ${KEY} (above)")
    endif()
    publish("${name}.asc")
endfunction()

# Every file but the sums and the signatures, copied; then what the manifest has signed, the
# sums last, as they list the other signatures.
set(listed "")
foreach(i IN LISTS copied)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    file(COPY_FILE "${PACKS}/${file}" "${partial}/${file}.tmp")
    publish("${file}")
    list(APPEND listed "${file}")
endforeach()
set(sign_sums OFF)
foreach(i IN LISTS signatures)
    string(JSON signature GET "${manifest}" artifacts ${i} file)
    string(REGEX REPLACE "\\.asc$" "" signed "${signature}")
    if(signed STREQUAL sums)
        set(sign_sums ON)
    else()
        sign("${signed}")
        list(APPEND listed "${signature}")
    endif()
endforeach()
set(listing "")
list(SORT listed)
foreach(file IN LISTS listed)
    file(SHA256 "${partial}/${file}" sum)
    string(APPEND listing "${sum}  ${file}\n")
endforeach()
file(WRITE "${partial}/${sums}.tmp" "${listing}")
publish("${sums}")
if(sign_sums)
    sign("${sums}")
endif()

if(GIT)
    include(${CMAKE_CURRENT_LIST_DIR}/unchanged-tree.cmake)
endif()
file(RENAME "${partial}" "${DIR}")
