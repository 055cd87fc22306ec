# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's manifest, RELEASE (its schema: cmake/manifest.schema.json), in `cmake -P`,
# the release's build's first step once the targets' builds have packed: first what each
# target's build recorded as it packed (FILE.json beside each FILE that cpack made in
# PACKS/<target>), in the order of targets.txt and formats.txt, each file copied into PACKS once
# its SHA-256 is the one recorded, and described by every format that describes any of the
# release's own; then the release's own files, as OWN lists them (cmake/release-files.txt, as
# configure read it), the image with the programs of every archive that gives it a platform;
# and the keys that sign it (none: unsigned). A target's build that did not pack exactly one
# file of each format its row names a machine for stops it.
#   cmake -DPACKS=... -DOWN=release-files.json -DRELEASE=release.json [-DTARGETS=t,u]
#         -P manifest.cmake
# TARGETS: the targets built, where only some are (a rebuild's), in the table's order.

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)
if(DEFINED TARGETS)
    string(REPLACE "," ";" fn_targets "${TARGETS}")
endif()

file(READ "${OWN}" own)
string(JSON version GET "${own}" version)
set(manifest "{}")
string(JSON manifest SET "${manifest}" manifest 1)
fn_json_set_string(manifest version "${version}")
string(JSON keys GET "${own}" signing_keys)
string(JSON manifest SET "${manifest}" signing_keys "${keys}")
string(JSON own_files GET "${own}" artifacts)
fn_json_get_objects(own_files "${own_files}")
set(describers "")
foreach(entry IN LISTS own_files)
    fn_json_get_list(by "${entry}" described_by)
    list(APPEND describers ${by})
endforeach()
list(REMOVE_DUPLICATES describers)
fn_json_list(describers ${describers})
set(artifacts "[]")
set(count 0)
set(images "[]") # the image's programs
set(image_count 0)
foreach(target IN LISTS fn_targets)
    # Its records, by format: cpack's External generator leaves a JSON file of its own there.
    fn_glob_escape(glob "${PACKS}/${target}")
    file(GLOB paths "${glob}/*.json")
    foreach(path IN LISTS paths)
        file(READ "${path}" entry)
        string(JSON format ERROR_VARIABLE not_a_record GET "${entry}" format)
        if(not_a_record)
            continue()
        endif()
        string(REGEX REPLACE "\\.json$" "" packed "${path}")
        string(JSON sum GET "${entry}" sha256)
        set(actual "")
        if(EXISTS "${packed}")
            file(SHA256 "${packed}" actual)
        endif()
        if(NOT actual STREQUAL sum)
            message(FATAL_ERROR "${packed} is not the file its build recorded")
        endif()
        if(DEFINED record_${format})
            message(FATAL_ERROR "The build for ${target} packed two files of format ${format}")
        endif()
        set(record_${format} "${entry}")
        set(packed_${format} "${packed}")
    endforeach()
    foreach(format IN LISTS fn_formats)
        if(fn_target_${target}_${format} STREQUAL "-")
            continue()
        elseif(NOT DEFINED record_${format})
            message(FATAL_ERROR "The build for ${target} packed no file of format ${format}, "
                                "which targets.txt names for it (its configure says why)")
        endif()
        set(entry "${record_${format}}")
        string(JSON entry SET "${entry}" described_by "${describers}")
        string(JSON file GET "${entry}" file)
        file(COPY_FILE "${packed_${format}}" "${PACKS}/${file}")
        string(JSON platform GET "${entry}" platform)
        if(platform)
            string(JSON program GET "${entry}" programs 0)
            string(JSON images SET "${images}" ${image_count} "${program}")
            math(EXPR image_count "${image_count} + 1")
        endif()
        string(JSON artifacts SET "${artifacts}" ${count} "${entry}")
        math(EXPR count "${count} + 1")
        unset(record_${format})
    endforeach()
    foreach(format IN LISTS fn_formats)
        if(DEFINED record_${format})
            message(FATAL_ERROR "The build for ${target} packed a file of format ${format}, "
                                "which targets.txt does not name for it")
        endif()
    endforeach()
endforeach()

foreach(entry IN LISTS own_files)
    string(JSON format GET "${entry}" format)
    if(format STREQUAL "oci")
        string(JSON entry SET "${entry}" programs "${images}")
    endif()
    string(JSON artifacts SET "${artifacts}" ${count} "${entry}")
    math(EXPR count "${count} + 1")
endforeach()
string(JSON manifest SET "${manifest}" artifacts "${artifacts}")
file(WRITE "${RELEASE}" "${manifest}\n")
