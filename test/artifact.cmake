# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Unpacks a release artifact as a user would, checks that it carries the notices of what the
# link of its program took, and runs the process suite on that program, through the emulator
# and with the skips of the build it came from.
#   cmake -DARTIFACT=... -DBUILD=... -DRUNNER=... -DWORK=... -DTABLE=licenses.txt
#         -DNOTICES_SCRIPT=notices.cmake -P artifact.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
function(unpack archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}" WORKING_DIRECTORY "${WORK}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot unpack ${archive}")
    endif()
endfunction()
unpack("${ARTIFACT}")
if(ARTIFACT MATCHES "\\.deb$") # an ar archive of the control and the data
    file(GLOB data "${WORK}/data.tar.*")
    unpack("${data}")
endif()

file(GLOB_RECURSE program "${WORK}/*/bin/fn" "${WORK}/*/fn.exe" "${WORK}/*/fn.wasm")
list(LENGTH program found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "${ARTIFACT} holds ${found} programs: [${program}]")
endif()

# The notices it carries are those of what its link took, each the text of its package.
set(expected "${WORK}-expected")
execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${BUILD}/fn.map -DBUILD=${BUILD} -DTABLE=${TABLE}
                        -DNOTICES=${expected} -DCOMPONENTS=${expected}/components.txt
                        -P ${NOTICES_SCRIPT}
                COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(docs "${program}" DIRECTORY)
if(ARTIFACT MATCHES "\\.(rpm|pkg\\.tar\\.zst)$") # beside the license, as RPM and Arch Linux have it
    get_filename_component(docs "${docs}/../share/licenses/fn" ABSOLUTE)
elseif(program MATCHES "/bin/fn$")
    get_filename_component(docs "${docs}/../share/doc/fn" ABSOLUTE)
endif()
file(GLOB_RECURSE carried RELATIVE "${docs}" "${docs}/third-party/*")
file(GLOB_RECURSE wanted RELATIVE "${expected}" "${expected}/third-party/*")
if(NOT carried STREQUAL wanted)
    message(FATAL_ERROR "${ARTIFACT} carries the notices [${carried}], but its link took "
                        "what needs [${wanted}]")
endif()
foreach(notice IN LISTS wanted)
    file(SHA256 "${docs}/${notice}" a)
    file(SHA256 "${expected}/${notice}" b)
    if(NOT a STREQUAL b)
        message(FATAL_ERROR "${ARTIFACT}: ${notice} is not its package's copyright file")
    endif()
endforeach()
file(REMOVE_RECURSE "${expected}")
message(STATUS "${ARTIFACT} carries the notices [${wanted}]")

include("${BUILD}/fn_suite.cmake")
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
