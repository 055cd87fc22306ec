# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Puts the release in DIR: every file of the manifest that PACKS holds, and nothing else, with the
# one of format "sums" listing them as `sha256sum -c` reads, and its signature by KEY where one is
# given. DIR is removed first and the release assembled beside it, in DIR.partial, which is renamed
# to DIR once whole: a run that fails or is stopped leaves no DIR, only what says it is partial.
# Each file is written under a temporary name and renamed, and is readable by all, whatever the
# umask. With GIT and SOURCE, a work tree changed since the release's build began stops it first.
#   cmake -DMANIFEST=release.json -DPACKS=... -DDIR=... [-DGPG=... -DKEY=...]
#         [-DGIT=... -DSOURCE=...] -P assemble.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_artifacts(all "${manifest}")
fn_manifest_artifacts(sums "${manifest}" sums)
string(JSON sums GET "${manifest}" artifacts ${sums} file)
set(files "")
foreach(i IN LISTS all)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    if(NOT file STREQUAL sums AND NOT file STREQUAL "${sums}.asc")
        list(APPEND files "${file}")
    endif()
endforeach()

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

set(listing "")
list(SORT files)
foreach(file IN LISTS files)
    file(COPY_FILE "${PACKS}/${file}" "${partial}/${file}.tmp")
    file(SHA256 "${partial}/${file}.tmp" sum)
    publish("${file}")
    string(APPEND listing "${sum}  ${file}\n")
endforeach()
file(WRITE "${partial}/${sums}.tmp" "${listing}")
publish("${sums}")
if(KEY)
    execute_process(COMMAND ${GPG} --batch --yes --local-user ${KEY} --armor --detach-sign
                            --output "${partial}/${sums}.asc.tmp" "${partial}/${sums}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gpg could not sign ${sums} with ${KEY} (above)")
    endif()
    publish("${sums}.asc")
endif()

if(GIT)
    include(${CMAKE_CURRENT_LIST_DIR}/unchanged-tree.cmake)
endif()
file(RENAME "${partial}" "${DIR}")
