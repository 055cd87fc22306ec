# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# skippable.sh, as every skippable test runs: a pass that said "skipped: " is ctest's skip (77);
# a failure stays one whatever it said, and so does a command's own 77; the rest passes on.
#   cmake -P skippable.cmake

cmake_policy(VERSION 3.25)

# status of the command, what it prints, what skippable.sh must exit with
set(cases
    "0|skipped: needs a tool|77"
    "1|skipped: needs a tool|1"
    "0|checked, then\nskipped: needs a tool|77"
    "0|said \"not skipped: at all\"|0"
    "3||3"
    "77||1"
    "0||0")
set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 status)
    list(GET case 1 says)
    list(GET case 2 expected)
    execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/skippable.sh
                            sh -c "printf '%b\\n' \"$1\"; exit $2" - "${says}" ${status}
                    OUTPUT_VARIABLE out RESULT_VARIABLE got)
    if(NOT got STREQUAL expected OR NOT out MATCHES "^${says}")
        list(APPEND failures "exit ${status} saying [${says}] gives ${got}, not ${expected} "
                             "(printed [${out}])")
    endif()
endforeach()
if(failures)
    list(JOIN failures "\n  " failures)
    message(FATAL_ERROR "skippable.sh:\n  ${failures}")
endif()
list(LENGTH cases count)
message(STATUS "skippable.sh maps the ${count} cases as ctest needs")
