# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Unpacks the source release in a fresh folder, checks that it holds the sources alone, in one
# folder named for the version, and runs the README's test command there.
#   cmake -DARCHIVE=... -DNAME=fn-VERSION -DWORK=... -P source.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ARCHIVE}" WORKING_DIRECTORY "${WORK}"
                COMMAND_ERROR_IS_FATAL ANY)
fn_glob_escape(glob "${WORK}")
file(GLOB top RELATIVE "${WORK}" "${glob}/*")
if(NOT top STREQUAL NAME)
    message(FATAL_ERROR "${ARCHIVE} unpacks to [${top}], not [${NAME}]")
endif()
foreach(unwanted .git build)
    if(EXISTS "${WORK}/${NAME}/${unwanted}")
        message(FATAL_ERROR "${ARCHIVE} holds ${unwanted}/")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --workflow --preset test
                WORKING_DIRECTORY "${WORK}/${NAME}"
                COMMAND_ERROR_IS_FATAL ANY)
