# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The names of what a build packs, made here alone, and the JSON the release's manifest is
# written with.

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

# The release of the .rpm and the Arch package of a version: a package changed, fn not.
set(fn_package_release 1)

# fn_artifacts(VAR VERSION [TRIPLET]): VAR lists FORMAT=FILE, what the build for TRIPLET packs
# (its archive, a zip for Windows; its .deb, .rpm and pacman package where its machine has a
# name for them), or without TRIPLET, the packages of this machine's own build, named as its
# dpkg and rpm name the machine.
function(fn_artifacts var version)
    set(triplet "${ARGN}")
    set(files "")
    if(triplet)
        if(NOT triplet IN_LIST fn_targets)
            message(FATAL_ERROR "${triplet} is not a target of targets.txt")
        endif()
        if(fn_target_${triplet}_kind STREQUAL "mingw")
            string(REGEX MATCH "^[^-]+" cpu ${triplet})
            list(APPEND files archive=fn-${version}-${cpu}-windows.zip)
        else()
            list(APPEND files archive=fn-${version}-${triplet}.tar.gz)
        endif()
        foreach(format deb rpm pacman)
            set(${format} ${fn_target_${triplet}_${format}})
        endforeach()
    else()
        set(deb -)
        set(rpm -)
        set(pacman -)
        find_program(FN_DPKG dpkg)
        find_program(FN_RPM rpm)
        if(FN_DPKG)
            execute_process(COMMAND ${FN_DPKG} --print-architecture OUTPUT_VARIABLE deb
                            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        endif()
        if(FN_RPM)
            execute_process(COMMAND ${FN_RPM} --eval %{_arch} OUTPUT_VARIABLE rpm
                            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endif()
    if(NOT deb STREQUAL "-")
        list(APPEND files deb=fn_${version}_${deb}.deb)
    endif()
    if(NOT rpm STREQUAL "-")
        list(APPEND files rpm=fn-${version}-${fn_package_release}.${rpm}.rpm)
    endif()
    if(NOT pacman STREQUAL "-")
        list(APPEND files pacman=fn-${version}-${fn_package_release}-${pacman}.pkg.tar.zst)
    endif()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# fn_artifact(VAR FORMAT LIST): VAR is the file of FORMAT in LIST (from fn_artifacts), or empty.
function(fn_artifact var format)
    set(file "")
    foreach(pair IN LISTS ARGN)
        if(pair MATCHES "^${format}=(.+)$")
            set(file ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${var} "${file}" PARENT_SCOPE)
endfunction()

# fn_json_string(VAR TEXT): VAR is TEXT as a JSON string, quotes and all, for string(JSON SET).
function(fn_json_string var text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# fn_json_set_string(JSON_VAR KEY... TEXT): sets KEY... of the JSON in JSON_VAR to the string TEXT.
function(fn_json_set_string var)
    set(keys ${ARGN})
    list(POP_BACK keys text)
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

# fn_manifest_artifacts(VAR MANIFEST [FORMAT...]): VAR lists the indexes in the manifest's
# "artifacts" of those of the FORMATs given (of all, when none is), in the manifest's order.
function(fn_manifest_artifacts var manifest)
    string(JSON count LENGTH "${manifest}" artifacts)
    set(found "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON format GET "${manifest}" artifacts ${i} format)
            if(NOT ARGN OR format IN_LIST ARGN)
                list(APPEND found ${i})
            endif()
        endforeach()
    endif()
    set(${var} ${found} PARENT_SCOPE)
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
