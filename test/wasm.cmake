# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Fails unless MODULE is a valid WebAssembly module that imports nothing but WASI preview 1's
# functions, and is at most 16 KiB.
#   cmake -DOBJDUMP=wasm-objdump -DVALIDATE=wasm-validate -DMODULE=... -P wasm.cmake

execute_process(COMMAND ${VALIDATE} ${MODULE} RESULT_VARIABLE invalid)
if(invalid)
    message(FATAL_ERROR "${MODULE} is not a valid module")
endif()
execute_process(COMMAND ${OBJDUMP} -x -j Import ${MODULE} OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
string(REGEX MATCHALL "<- [^.\n]+\\.[^\n]+" imports "${listing}")
if(failed OR NOT imports)
    message(FATAL_ERROR "${OBJDUMP} found no imports in ${MODULE}")
endif()
set(foreign "")
foreach(import IN LISTS imports)
    if(NOT import MATCHES "^<- wasi_snapshot_preview1\\.")
        list(APPEND foreign "${import}")
    endif()
endforeach()
file(SIZE ${MODULE} size)
if(foreign OR size GREATER 16384)
    message(FATAL_ERROR "${MODULE}: ${size} bytes; imports from outside WASI: [${foreign}]")
endif()
list(TRANSFORM imports REPLACE "^<- wasi_snapshot_preview1\\." "")
message(STATUS "${MODULE}: ${size} bytes, importing from wasi_snapshot_preview1: ${imports}")
