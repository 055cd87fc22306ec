# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# JSON as string(JSON) builds and reads it, for the release's manifest and what is written from
# it: any text, quotes and line breaks included, is set as a string. Included at configure, by
# the `cmake -P` scripts of the release and by its tests, in ctest too.

# fn_json_string(VAR TEXT): VAR is TEXT as a JSON string, quotes and all, for string(JSON SET).
function(fn_json_string var text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# fn_json_set_string(JSON_VAR KEY... TEXT): sets KEY... of the JSON in JSON_VAR to the string TEXT,
# whatever it holds, semicolons too.
function(fn_json_set_string var)
    math(EXPR last "${ARGC} - 1")
    set(text "${ARGV${last}}")
    set(keys "")
    if(last GREATER 1)
        math(EXPR key_last "${last} - 1")
        foreach(i RANGE 1 ${key_last})
            list(APPEND keys "${ARGV${i}}")
        endforeach()
    endif()
    fn_json_string(text "${text}")
    string(JSON json SET "${${var}}" ${keys} "${text}")
    set(${var} "${json}" PARENT_SCOPE)
endfunction()

# fn_json_list(VAR ITEM...): VAR is a JSON array of the ITEMs, each a string.
function(fn_json_list var)
    set(array "[]")
    set(index 0)
    foreach(item IN LISTS ARGN)
        fn_json_string(item "${item}")
        string(JSON array SET "${array}" ${index} "${item}")
        math(EXPR index "${index} + 1")
    endforeach()
    set(${var} "${array}" PARENT_SCOPE)
endfunction()

# fn_manifest_artifacts(VAR MANIFEST [[NOT] FORMAT...]): VAR lists the indexes in the manifest's
# "artifacts" of those of the FORMATs given (of all, when none is; of all others, after NOT), in
# the manifest's order.
function(fn_manifest_artifacts var manifest)
    set(formats ${ARGN})
    set(but OFF)
    if(formats MATCHES "^NOT(;|$)")
        list(POP_FRONT formats)
        set(but ON)
    endif()
    string(JSON count LENGTH "${manifest}" artifacts)
    set(found "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON format GET "${manifest}" artifacts ${i} format)
            if(NOT formats OR (format IN_LIST formats AND NOT but)
               OR (but AND NOT format IN_LIST formats))
                list(APPEND found ${i})
            endif()
        endforeach()
    endif()
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# fn_manifest_described(VAR MANIFEST FORMAT): VAR lists the indexes of the artifacts that the
# file of FORMAT describes (their described_by names it), in the manifest's order.
function(fn_manifest_described var manifest format)
    fn_manifest_artifacts(all "${manifest}")
    set(found "")
    foreach(i IN LISTS all)
        fn_json_get_list(by "${manifest}" artifacts ${i} described_by)
        if(format IN_LIST by)
            list(APPEND found ${i})
        endif()
    endforeach()
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# fn_manifest_undescribed(VAR MANIFEST WRITER FILES...): what a description by WRITER (sbom or
# buildinfo) that names FILES gets wrong, whatever the table of the release's files says: each
# file a target packed, and each users take (the image, the sources, the setup and keyring files,
# and for the .buildinfo the SBOM), that it leaves out, and its own file, which it must not name.
# For the tests.
function(fn_manifest_undescribed var manifest writer)
    set(taken oci source setup keyring)
    if(writer STREQUAL "buildinfo")
        list(APPEND taken sbom)
    endif()
    set(problems "")
    fn_manifest_artifacts(all "${manifest}")
    foreach(i IN LISTS all)
        string(JSON file GET "${manifest}" artifacts ${i} file)
        string(JSON target GET "${manifest}" artifacts ${i} target)
        string(JSON format GET "${manifest}" artifacts ${i} format)
        if(target AND NOT file IN_LIST ARGN)
            list(APPEND problems "${file}, which ${target}'s build packed, is not described")
        elseif(format IN_LIST taken AND NOT file IN_LIST ARGN)
            list(APPEND problems "${file}, which users take, is not described")
        elseif(format STREQUAL writer AND file IN_LIST ARGN)
            list(APPEND problems "the manifest has it describe itself")
        endif()
    endforeach()
    set(${var} ${problems} PARENT_SCOPE)
endfunction()

# fn_manifest_file(VAR MANIFEST FORMAT): VAR is the file of the manifest's one artifact of FORMAT.
function(fn_manifest_file var manifest format)
    fn_manifest_artifacts(found "${manifest}" ${format})
    string(JSON file GET "${manifest}" artifacts ${found} file)
    set(${var} "${file}" PARENT_SCOPE)
endfunction()

# fn_manifest_match(VAR MANIFEST FORMAT REGEX): VAR is the file of the manifest's artifact of
# FORMAT whose path matches REGEX, or empty.
function(fn_manifest_match var manifest format regex)
    fn_manifest_artifacts(found "${manifest}" ${format})
    set(${var} "" PARENT_SCOPE)
    foreach(i IN LISTS found)
        string(JSON file GET "${manifest}" artifacts ${i} file)
        if(file MATCHES "${regex}")
            set(${var} "${file}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# fn_manifest_signing_keys(VAR MANIFEST_FILE): VAR lists the fingerprints of the keys the release
# is signed by, in their order; none where it is unsigned. The release's tests decide by this
# alone whether a signature must be there.
function(fn_manifest_signing_keys var path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "No manifest ${path}: the release's build writes it")
    endif()
    file(READ "${path}" manifest)
    fn_json_get_list(keys "${manifest}" signing_keys)
    set(${var} "${keys}" PARENT_SCOPE)
endfunction()

# fn_json_get_list(VAR JSON KEY...): VAR lists the strings of the array at KEY....
function(fn_json_get_list var json)
    string(JSON count LENGTH "${json}" ${ARGN})
    set(items "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON item GET "${json}" ${ARGN} ${i})
            list(APPEND items "${item}")
        endforeach()
    endif()
    set(${var} ${items} PARENT_SCOPE)
endfunction()

# fn_json_get_objects(VAR ARRAY): VAR lists the items of the JSON ARRAY, each as JSON text with
# its semicolons escaped, for foreach(IN LISTS).
function(fn_json_get_objects var array)
    string(JSON count LENGTH "${array}")
    set(items "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON item GET "${array}" ${i})
            string(REPLACE ";" "\\;" item "${item}")
            list(APPEND items "${item}")
        endforeach()
    endif()
    set(${var} "${items}" PARENT_SCOPE)
endfunction()
