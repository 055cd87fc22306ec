# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Unpacks a release artifact as a user would, checks that it carries exactly the NOTICES given
# (each NOTICE=FILE, the notice's path beside the program's documents and the file whose text it
# must be, or ARCHIVE!MEMBER, a file in an archive; several are joined by "|"), and runs the
# process suite on its program, through the emulator and with the skips that RECORD, what its
# build recorded of it, says its suite runs with; RECORD's kind (glibc, musl, mingw or wasi)
# says where the program is. LICENSE is the folder under /usr where a package has its license
# and notices, or "-" for an archive, which has them beside the program's documents.
#   cmake -DARTIFACT=... -DLICENSE=... -DRECORD=... -DNOTICES=... -DRUNNER=... -DWORK=...
#         -P artifact.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
file(READ "${RECORD}" record)
string(JSON recorded GET "${record}" programs 0)
string(JSON KIND GET "${recorded}" kind)
string(REPLACE "|" ";" NOTICES "${NOTICES}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
fn_glob_escape(work "${WORK}")
function(unpack archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}" WORKING_DIRECTORY "${WORK}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot unpack ${archive}")
    endif()
endfunction()
unpack("${ARTIFACT}")
file(GLOB data "${work}/data.tar.*") # a .deb: an ar archive of the control and the data
if(data)
    unpack("${data}")
endif()

if(KIND STREQUAL "mingw")
    set(name fn.exe)
elseif(KIND STREQUAL "wasi")
    set(name fn.wasm)
else()
    set(name bin/fn)
endif()
file(GLOB_RECURSE program "${work}/*/${name}")
list(LENGTH program found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "${ARTIFACT} holds ${found} programs ${name}: [${program}]")
endif()

get_filename_component(docs "${program}" DIRECTORY)
if(NOT LICENSE STREQUAL "-")
    get_filename_component(docs "${docs}/../${LICENSE}" ABSOLUTE)
elseif(name STREQUAL "bin/fn")
    get_filename_component(docs "${docs}/../share/doc/fn" ABSOLUTE)
endif()
fn_glob_escape(glob "${docs}")
file(GLOB_RECURSE carried RELATIVE "${docs}" "${glob}/third-party/*")
set(wanted "")
foreach(notice IN LISTS NOTICES)
    string(REGEX MATCH "^([^=]+)=(.+)$" notice "${notice}")
    list(APPEND wanted "${CMAKE_MATCH_1}")
    set(text_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
list(SORT carried)
list(SORT wanted)
if(NOT carried STREQUAL wanted)
    message(FATAL_ERROR "${ARTIFACT} carries the notices [${carried}], not [${wanted}]")
endif()
foreach(notice IN LISTS wanted)
    set(text "${text_${notice}}")
    if(text MATCHES "^(.+)!(.+)$") # a member of an archive, as a source package has it
        set(member "${CMAKE_MATCH_2}")
        file(MAKE_DIRECTORY "${WORK}/expected")
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${CMAKE_MATCH_1}" "${member}"
                        WORKING_DIRECTORY "${WORK}/expected" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "cannot take ${member} from ${CMAKE_MATCH_1}")
        endif()
        set(text "${WORK}/expected/${member}")
    endif()
    file(SHA256 "${docs}/${notice}" a)
    file(SHA256 "${text}" b)
    if(NOT a STREQUAL b)
        message(FATAL_ERROR "${ARTIFACT}: ${notice} is not ${text_${notice}}")
    endif()
endforeach()
message(STATUS "${ARTIFACT} carries the notices [${wanted}]")

string(JSON suite GET "${recorded}" suite)
fn_json_get_list(suite_emulator "${suite}" emulator)
fn_json_get_list(suite_skips "${suite}" skips)
string(JSON suite_missing GET "${suite}" missing)
if(suite_missing)
    message("skipped: needs ${suite_missing}")
    return()
endif()
# A module runs through the launcher the artifact ships.
list(TRANSFORM suite_emulator REPLACE ".*/wasi\\.mjs$" "${docs}/wasi.mjs")
if(suite_emulator MATCHES "wine")
    # Wine makes its prefix on first use, and tells on standard error.
    execute_process(COMMAND ${suite_emulator} wineboot --init)
endif()
execute_process(COMMAND "${RUNNER}" ${suite_skips} ${suite_emulator} "${program}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the program in ${ARTIFACT} failed the process suite")
endif()
