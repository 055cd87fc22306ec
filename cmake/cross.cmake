# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A Linux target from targets.txt, named by FN_TARGET (a cache variable, or the environment for
# the cross preset): its compiler, with musl's headers and libraries for a musl target, and the
# emulator that runs its programs here.

if(NOT FN_TARGET)
    set(FN_TARGET "$ENV{FN_TARGET}")
endif()
set(FN_TARGET "${FN_TARGET}" CACHE STRING "The Linux target, a triplet from cmake/targets.txt")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FN_TARGET)

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
if(NOT FN_TARGET IN_LIST fn_targets)
    list(JOIN fn_targets " " triplets)
    message(FATAL_ERROR "FN_TARGET is '${FN_TARGET}'; set it to one of: ${triplets}")
endif()
set(FN_LINK ${fn_target_${FN_TARGET}_link})
set(runner ${fn_target_${FN_TARGET}_runner})

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${FN_TARGET})

set(CMAKE_CXX_COMPILER ${fn_target_${FN_TARGET}_compiler})
if(FN_TARGET MATCHES "-musl")
    # Debian's compiler for the machine, with musl's headers and libraries in place of glibc's.
    # Its C++ headers are made for glibc and musl has no C++ library: the program uses the C
    # headers alone.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(CMAKE_CXX_FLAGS_INIT
        "-nostdinc -isystem /usr/include/${FN_TARGET} -isystem ${compiler_headers}")
    # -B puts musl's start files (rcrt1.o for a static PIE) and libc.a before glibc's.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-B /usr/lib/${FN_TARGET}/")
elseif(NOT FN_LINK STREQUAL "dynamic")
    message(FATAL_ERROR "${FN_TARGET} links glibc, which a program may hold only with its "
                        "sources and a way to relink it: link it dynamically")
else()
    set(CMAKE_FIND_ROOT_PATH /usr/${FN_TARGET})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(runner STREQUAL "-")
    unset(CMAKE_CROSSCOMPILING_EMULATOR)
else()
    list(POP_FRONT runner emulator)
    find_program(FN_EMULATOR_${emulator} ${emulator})
    if(FN_EMULATOR_${emulator})
        set(CMAKE_CROSSCOMPILING_EMULATOR ${FN_EMULATOR_${emulator}} ${runner})
    else()
        set(fn_missing_emulator ${emulator}) # the tests that run fn say so, as skipped
    endif()
endif()
