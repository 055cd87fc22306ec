# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A rebuild of a published release from its source archive, for `cmake --workflow --preset
# rebuild`: included by cmake/dist.cmake where FN_REBUILD_AGAINST is set (to the release's
# folder), with fn_dist_lacking_<triplet> set (what each target lacks here). The release is made
# again by the release's own build, unsigned and without git, of the targets FN_REBUILD_TARGETS
# names (every one this machine builds, without it), into build/rebuild; the test `rebuild`
# compares it with the folder (fnrelease/rebuild.py). Sets fn_rebuild_targets,
# fn_rebuild_commit, the commit the release is of, which the writers are given instead of asking
# git, and fn_rebuild_epoch, the release's time.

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

# What the comparison needs, which fnrelease/rebuild.py writes into rebuild.json: each target,
# its image platform, whether it is rebuilt and the files it packs; the release's own files,
# signed and unsigned; where the rebuild is and what it is of. It gives back the commit (of the
# source archive, read at each configure, unless FN_COMMIT names one) and the release's time, as
# its .buildinfo records it: what dist.cmake takes for SOURCE_DATE_EPOCH.
set(arguments "")
foreach(target IN LISTS fn_targets)
    list(APPEND arguments --target=${target}=${fn_target_${target}_image})
    if(target IN_LIST fn_rebuild_targets)
        list(APPEND arguments --rebuild=${target})
    endif()
    fn_packed_files(packed "${FN_VERSION}" ${target})
    foreach(entry IN LISTS packed)
        list(APPEND arguments --packed=${target}=${entry})
    endforeach()
endforeach()
# The release's own files, signed and unsigned, a line each (fnrelease.manifest.own_entries).
foreach(way signed unsigned)
    set(on ON)
    if(way STREQUAL "unsigned")
        set(on OFF)
    endif()
    fn_repository_files(files signatures ${FN_VERSION} ${on})
    fn_release_files(own ${version} ${on} FILES ${files} SIGNATURES ${signatures})
    list(JOIN own_entries "\n" own_entries)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/rebuild-${way}.txt CONTENT "${own_entries}\n")
    list(APPEND arguments --${way}=${PROJECT_BINARY_DIR}/rebuild-${way}.txt)
endforeach()
if(FN_COMMIT)
    list(APPEND arguments --commit=${FN_COMMIT})
endif()
execute_process(COMMAND ${fn_rebuild_python} configure
                        --settings=${PROJECT_BINARY_DIR}/rebuild.json
                        --against=${fn_rebuild_against} --archive=${fn_rebuild_archive}
                        --buildinfo=${fn_rebuild_against}/${fn_rebuild_named_buildinfo}
                        --version=${FN_VERSION} --prefix=fn-${version} --rebuilt=${dist_dir}
                        --manifest=${PROJECT_BINARY_DIR}/release.json
                        --source=${PROJECT_SOURCE_DIR} ${arguments}
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE said COMMAND_ERROR_IS_FATAL ANY)
if(NOT said MATCHES "^([0-9a-f]+)\n([0-9]*)\n$")
    message(FATAL_ERROR "fnrelease.rebuild configure said neither commit nor time: ${said}")
endif()
set(fn_rebuild_commit ${CMAKE_MATCH_1})
set(fn_rebuild_epoch "${CMAKE_MATCH_2}")
message(STATUS "Rebuilding fn ${FN_VERSION} of commit ${fn_rebuild_commit}, to compare with "
               "${fn_rebuild_against}")
list(JOIN fn_rebuild_targets " " fn_rebuild_list)
message(STATUS "Rebuilt: ${fn_rebuild_list}")

# The release's build makes these targets alone, and signs nothing.
set(fn_targets ${fn_rebuild_targets})
set(FN_SIGNING_KEY "" CACHE STRING "" FORCE)

# The comparison, run by the workflow's test step.
enable_testing()
add_test(NAME rebuild COMMAND ${fn_rebuild_python} compare ${PROJECT_BINARY_DIR}/rebuild.json
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
