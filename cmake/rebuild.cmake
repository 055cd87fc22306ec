# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A rebuild of a published release from its source archive, for `cmake --workflow --preset
# rebuild`: included by cmake/dist.cmake where FN_REBUILD_AGAINST is set (to the release's
# folder), with fn_dist_lacking_<triplet> set (what each target lacks here). The release is made
# again by the release's own build, unsigned and without git, of the targets FN_REBUILD_TARGETS
# names (every one this machine builds, without it), into build/rebuild; the test `rebuild`
# compares it with the folder (fnrelease/rebuild.py). Sets fn_rebuild_targets, FN_COMMIT, the
# commit the release is of, which the writers are given instead of asking git, and
# fn_rebuild_epoch, the release's time.

set(FN_REBUILD_TARGETS "" CACHE STRING
    "The targets a rebuild makes again, apart by spaces or semicolons (all this machine builds)")
set(FN_COMMIT "" CACHE STRING
    "The commit the sources are of, for a rebuild (empty: read from the release's source archive)")
if(NOT FN_PYTHON)
    message(FATAL_ERROR "A rebuild compares with Debian's python3, /usr/bin/python3; on Debian: "
                        "apt-get install python3")
endif()
if(FN_REBUILD_AGAINST STREQUAL "")
    message(FATAL_ERROR "A rebuild is compared with the release's folder, which "
                        "FN_REBUILD_AGAINST names, in the environment: none is named")
endif()
file(REAL_PATH "${FN_REBUILD_AGAINST}" fn_rebuild_against BASE_DIRECTORY $ENV{PWD})
fn_release_files(fn_rebuild_named ${version} OFF)
set(fn_rebuild_archive "${fn_rebuild_against}/${fn_rebuild_named_source}")
if(NOT EXISTS "${fn_rebuild_archive}")
    message(FATAL_ERROR "FN_REBUILD_AGAINST is ${FN_REBUILD_AGAINST}, which holds no "
                        "${fn_rebuild_named_source}: it names the folder of the release of fn "
                        "${FN_VERSION} to compare with")
endif()
set(fn_rebuild_python ${FN_PYTHON} -B -m fnrelease.rebuild)
if(NOT FN_COMMIT)
    execute_process(COMMAND ${fn_rebuild_python} commit ${fn_rebuild_archive}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE fn_rebuild_commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    set(FN_COMMIT ${fn_rebuild_commit} CACHE STRING "" FORCE)
endif()
# The release's time, as its .buildinfo records it: what dist.cmake takes for SOURCE_DATE_EPOCH.
set(fn_rebuild_epoch "")
if(EXISTS "${fn_rebuild_against}/${fn_rebuild_named_buildinfo}")
    file(STRINGS "${fn_rebuild_against}/${fn_rebuild_named_buildinfo}" fn_rebuild_epoch
         REGEX "^ SOURCE_DATE_EPOCH=\"[0-9]+\"$")
    string(REGEX REPLACE "[^0-9]" "" fn_rebuild_epoch "${fn_rebuild_epoch}")
endif()
message(STATUS "Rebuilding fn ${FN_VERSION} of commit ${FN_COMMIT}, to compare with "
               "${fn_rebuild_against}")

# The targets: those named, or every one whose packages this machine has.
string(REPLACE " " ";" fn_rebuild_targets "${FN_REBUILD_TARGETS}")
list(REMOVE_ITEM fn_rebuild_targets "")
if(fn_rebuild_targets)
    foreach(target IN LISTS fn_rebuild_targets)
        if(NOT target IN_LIST fn_targets)
            message(FATAL_ERROR "FN_REBUILD_TARGETS names ${target}, no target of "
                                "cmake/targets.txt")
        endif()
    endforeach()
else()
    foreach(target IN LISTS fn_targets)
        if(fn_dist_lacking_${target})
            message(STATUS "Not rebuilt: ${target}, which needs ${fn_dist_lacking_${target}}")
        else()
            list(APPEND fn_rebuild_targets ${target})
        endif()
    endforeach()
endif()
list(JOIN fn_rebuild_targets " " fn_rebuild_list)
message(STATUS "Rebuilt: ${fn_rebuild_list}")

# What the comparison needs, in rebuild.json: every file a release of this version may hold,
# with its format, each target's and its image platform, as the tables name them (a signed
# release's own files, and an unsigned one's, which are those made without a key), where the
# rebuild is and what it is of.
set(fn_rebuild "{}")
fn_json_set_string(fn_rebuild version "${FN_VERSION}")
fn_json_set_string(fn_rebuild commit "${FN_COMMIT}")
fn_json_set_string(fn_rebuild against "${fn_rebuild_against}")
fn_json_set_string(fn_rebuild rebuilt "${dist_dir}")
fn_json_set_string(fn_rebuild manifest "${PROJECT_BINARY_DIR}/release.json")
fn_json_set_string(fn_rebuild source "${PROJECT_SOURCE_DIR}")
fn_json_set_string(fn_rebuild prefix "fn-${version}")
set(fn_rebuild_entries "[]")
set(fn_rebuild_rows "[]")
set(i 0)
set(j 0)
foreach(target IN LISTS fn_targets)
    set(row "{}")
    fn_json_set_string(row triplet ${target})
    string(JSON row SET "${row}" image null)
    if(NOT fn_target_${target}_image STREQUAL "-")
        fn_json_set_string(row image ${fn_target_${target}_image})
    endif()
    string(JSON row SET "${row}" rebuilt false)
    if(target IN_LIST fn_rebuild_targets)
        string(JSON row SET "${row}" rebuilt true)
    endif()
    string(JSON fn_rebuild_rows SET "${fn_rebuild_rows}" ${j} "${row}")
    math(EXPR j "${j} + 1")
    fn_packed_files(packed "${FN_VERSION}" ${target})
    foreach(entry IN LISTS packed)
        string(REGEX MATCH "^([^=]*)=(.*)$" entry "${entry}")
        set(entry_json "{}")
        fn_json_set_string(entry_json file "${CMAKE_MATCH_2}")
        fn_json_set_string(entry_json format "${CMAKE_MATCH_1}")
        fn_json_set_string(entry_json target ${target})
        string(JSON fn_rebuild_entries SET "${fn_rebuild_entries}" ${i} "${entry_json}")
        math(EXPR i "${i} + 1")
    endforeach()
endforeach()
string(JSON fn_rebuild SET "${fn_rebuild}" targets "${fn_rebuild_rows}")
string(JSON fn_rebuild SET "${fn_rebuild}" packed "${fn_rebuild_entries}")
foreach(signed ON OFF)
    fn_repository_files(files signatures ${FN_VERSION} ${signed})
    fn_release_files(fn_rebuild_own ${version} ${signed} FILES ${files} SIGNATURES ${signatures})
    set(key unsigned)
    if(signed)
        set(key signed)
    endif()
    string(JSON fn_rebuild SET "${fn_rebuild}" ${key} "${fn_rebuild_own_json}")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/rebuild.json CONTENT "${fn_rebuild}\n")

# The release's build makes these targets alone, and signs nothing.
set(fn_targets ${fn_rebuild_targets})
set(FN_SIGNING_KEY "" CACHE STRING "" FORCE)

# The comparison, run by the workflow's test step.
enable_testing()
add_test(NAME rebuild COMMAND ${fn_rebuild_python} compare ${PROJECT_BINARY_DIR}/rebuild.json
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
