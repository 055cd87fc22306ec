# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The lock of the release's build folder (cmake/scripts/locked.cmake, the step that builds the
# whole release), in a project of its own whose release waits: while one release is being made,
# another begun in the same folder, its build or its configure, stops at once and says so, and
# the first goes on to its end; then the folder is free again. The first waits, under the lock,
# on a pipe that the second opens once it has been refused, so that nothing is left to timing.
#   cmake -DWORK=... -P release-lock.cmake

find_program(MKFIFO mkfifo)
if(NOT MKFIFO)
    message("skipped: needs mkfifo")
    return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/project")
set(fifo "${WORK}/fifo")
set(build "${WORK}/build")
set(script ${CMAKE_CURRENT_LIST_DIR}/../cmake/scripts/locked.cmake)
set(locked ${CMAKE_COMMAND} -DBUILD=${build} -P ${script})
set(other ${CMAKE_COMMAND} -DBUILD=${build} -DTARGET=other -P ${script})
# The release: its configure takes the lock, as cmake/dist.cmake does; its build says it is
# under way, then waits on the pipe.
file(WRITE "${WORK}/project/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.25)
project(locked NONE)
include([[${CMAKE_CURRENT_LIST_DIR}/../cmake/scripts/locked.cmake]])
fn_release_lock(\${CMAKE_BINARY_DIR})
add_custom_target(dist_release COMMAND sh -c [[echo under way && cat \"$1\" >/dev/null]] - [[${fifo}]]
                  USES_TERMINAL VERBATIM)
add_custom_target(other COMMAND \${CMAKE_COMMAND} -E echo done)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK}/project" -B "${build}"
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE failed)
execute_process(COMMAND ${MKFIFO} "${fifo}" RESULT_VARIABLE fifo_failed)
if(failed OR fifo_failed)
    message(FATAL_ERROR "The project of the test does not configure:\n${err}")
endif()

# The first release, and while it is under way a second build and a configure; then the pipe
# is opened and closed, and the first ends. The timeout only keeps a fault from hanging.
execute_process(
    COMMAND ${locked}
    COMMAND sh -c [[
        while read -r line; do
            if [ "$line" = "under way" ]; then
                "$@" >"$0/second.log" 2>&1
                echo "second: $?"
                cmake -S "$0/project" -B "$0/build" >"$0/configure.log" 2>&1
                echo "configure: $?"
                : >"$0/fifo"
                break
            fi
        done
        cat >/dev/null
    ]] "${WORK}" ${other}
    OUTPUT_VARIABLE said RESULTS_VARIABLE results TIMEOUT 600)
list(GET results 0 first)
set(problems "")
if(NOT first EQUAL 0)
    list(APPEND problems "the first release did not go on to its end: ${first}")
endif()
set(message "A release is being made in ${build}: this one stops, and that one goes on")
foreach(step second configure)
    if(NOT said MATCHES "(^|\n)${step}: [1-9]")
        list(APPEND problems "the ${step} was not stopped: [${said}]")
    endif()
    if(EXISTS "${WORK}/${step}.log")
        file(READ "${WORK}/${step}.log" log)
        string(REGEX REPLACE "[ \n]+" " " log "${log}")
        string(FIND "${log}" "${message}" found)
        if(found EQUAL -1)
            list(APPEND problems "the ${step} did not say [${message}]: ${log}")
        endif()
    endif()
endforeach()
# Then the lock is free.
execute_process(COMMAND ${other} OUTPUT_VARIABLE out ERROR_VARIABLE out
                RESULT_VARIABLE failed)
if(failed OR NOT out MATCHES "done")
    list(APPEND problems "after the first, a release still cannot be made: ${out}")
endif()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The lock of the release's build folder:\n  ${problems}")
endif()
