# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Runs the program (RUN: the command, an emulator first where there is one) and fails unless it
# writes exactly the bytes 66 6E 28 29 to standard output, nothing to standard error, and exits 0.
#   cmake "-DRUN=[EMULATOR...;]PROGRAM" -P output.cmake

string(RANDOM LENGTH 8 tag)
set(out "${CMAKE_CURRENT_BINARY_DIR}/fn-output-${tag}")
execute_process(COMMAND ${RUN}
                OUTPUT_FILE "${out}"
                ERROR_VARIABLE err
                RESULT_VARIABLE status)
file(READ "${out}" bytes HEX)
file(REMOVE "${out}")

if(NOT bytes STREQUAL "666e2829" OR NOT err STREQUAL "" OR NOT status STREQUAL "0")
    message(FATAL_ERROR "standard output: [${bytes}], want [666e2829]\n"
                        "standard error: [${err}]\nexit status: ${status}")
endif()
