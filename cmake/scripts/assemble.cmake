# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Puts the release in DIR, in `cmake -P`: the release's build's last step, and the step
# test/assemble.cmake makes fail. Every file of the manifest, those that PACKS holds and the
# signatures it names, made by each of KEYS at TIME (cmake/signing.cmake), and nothing else, with
# the one of format "sums" listing the others as `sha256sum -c` reads (UNSIGNED: the files alone,
# without a key). DIR is removed first and the release assembled beside it, in DIR.partial, which
# is renamed to DIR once whole: a run that fails or is stopped leaves no DIR, only what says it
# is partial.
# Each file is written under a temporary name and renamed, and is readable by all, whatever the
# umask. With GIT and SOURCE, a work tree changed since the release's build began stops it first.
# With COMPLETE, the manifest is written there once the release is in place, every file of it
# with its size and SHA-256 (the targets' builds recorded theirs; the release's own files are
# made after the manifest).
#   cmake -DMANIFEST=release.json -DPACKS=... -DDIR=... [-DCOMPLETE=release.json]
#         [-DGPG=... -DKEYS=... -DTIME=... | -DUNSIGNED=ON] [-DGIT=... -DSOURCE=...] -P assemble.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../signing.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_file(sums "${manifest}" sums)
fn_manifest_artifacts(copied "${manifest}" NOT sums signature)
fn_manifest_artifacts(signatures "${manifest}" signature)
if(signatures AND NOT KEYS)
    if(NOT UNSIGNED)
        message(FATAL_ERROR "${MANIFEST} names signatures, and no KEYS are given to make them")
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
# sign(SIGNATURE): the signature SIGNATURE, of the file it is named for: InRelease of the Release
# beside it, any other of its name without its suffix (.asc, .sig, .gpg).
function(sign signature)
    if(signature MATCHES "(^|/)InRelease$")
        string(REGEX REPLACE "InRelease$" "Release" signed "${signature}")
    else()
        string(REGEX REPLACE "\\.[a-z]+$" "" signed "${signature}")
    endif()
    fn_sign("${GPG}" "${KEYS}" "${TIME}" "${partial}/${signed}" "${signature}"
            "${partial}/${signature}.tmp")
    publish("${signature}")
endfunction()

# Every file but the sums and the signatures, copied; then what the manifest has signed, the
# sums last, as they list the other signatures.
set(listed "")
foreach(i IN LISTS copied)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    get_filename_component(dir "${partial}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${PACKS}/${file}" "${partial}/${file}.tmp")
    publish("${file}")
    list(APPEND listed "${file}")
endforeach()
set(sign_sums OFF)
foreach(i IN LISTS signatures)
    string(JSON signature GET "${manifest}" artifacts ${i} file)
    if(signature STREQUAL "${sums}.asc")
        set(sign_sums ON)
    else()
        sign("${signature}")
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
    sign("${sums}.asc")
endif()

# The folders too are readable by all.
fn_glob_escape(glob "${partial}")
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${glob}/*")
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}")
        file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()

if(GIT)
    include(${CMAKE_CURRENT_LIST_DIR}/unchanged-tree.cmake)
endif()
# Every file of the manifest with its size and SHA-256: what a target's build recorded, the
# release must hold; the release's own are stated here.
if(COMPLETE)
    fn_manifest_artifacts(all "${manifest}")
    foreach(i IN LISTS all)
        string(JSON file GET "${manifest}" artifacts ${i} file)
        file(SIZE "${partial}/${file}" size)
        file(SHA256 "${partial}/${file}" sum)
        string(JSON recorded ERROR_VARIABLE unrecorded GET "${manifest}" artifacts ${i} sha256)
        if(NOT unrecorded AND NOT recorded STREQUAL sum)
            message(FATAL_ERROR "${file} is not the file its build recorded")
        endif()
        string(JSON manifest SET "${manifest}" artifacts ${i} size ${size})
        string(JSON manifest SET "${manifest}" artifacts ${i} sha256 "\"${sum}\"")
    endforeach()
endif()
file(RENAME "${partial}" "${DIR}")
if(COMPLETE)
    file(WRITE "${COMPLETE}.tmp" "${manifest}\n")
    file(RENAME "${COMPLETE}.tmp" "${COMPLETE}")
endif()
