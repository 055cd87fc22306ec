# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A target from targets.txt, named by FN_TARGET (a cache variable, or the environment for the
# cross preset): its system and compiler, with musl (built from Debian's source package) for a
# musl target, and what runs its programs here. The cross preset's toolchain file: configure
# reads it first, and again for each check it compiles.

if(NOT FN_TARGET)
    set(FN_TARGET "$ENV{FN_TARGET}")
endif()
set(FN_TARGET "${FN_TARGET}" CACHE STRING "The target, a triplet from cmake/targets.txt")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FN_TARGET)

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
if(NOT FN_TARGET IN_LIST fn_targets)
    list(JOIN fn_targets " " triplets)
    message(FATAL_ERROR "FN_TARGET is '${FN_TARGET}'; set it to one of: ${triplets}")
endif()
set(FN_LIBC ${fn_target_${FN_TARGET}_kind}) # read by everything that differs by C library
set(runner ${fn_target_${FN_TARGET}_runner})

# The table says how the target is linked, and the cache tells it: a -DFN_LINK that says
# otherwise fails, rather than being ignored (the table's last value is not the user's).
set(link ${fn_target_${FN_TARGET}_link})
if(DEFINED CACHE{FN_LINK} AND NOT "$CACHE{FN_LINK}" STREQUAL link
   AND NOT "$CACHE{FN_LINK}" STREQUAL "$CACHE{FN_TABLE_LINK}")
    message(FATAL_ERROR "FN_LINK is '$CACHE{FN_LINK}', but ${FN_TARGET} is linked ${link}, as "
                        "cmake/targets.txt says: leave FN_LINK out, or change the table")
endif()
set(FN_LINK ${link} CACHE STRING "How fn is linked: for FN_TARGET, as cmake/targets.txt says"
    FORCE)
set(FN_TABLE_LINK ${link} CACHE INTERNAL "FN_LINK as the table last gave it")

string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${FN_TARGET})
set(CMAKE_CXX_COMPILER ${fn_target_${FN_TARGET}_compiler})
set(flags ${fn_target_${FN_TARGET}_flags})
if(FN_LIBC STREQUAL "mingw")
    set(CMAKE_SYSTEM_NAME Windows)
    set(CMAKE_RC_COMPILER ${FN_TARGET}-windres)
    set(CMAKE_FIND_ROOT_PATH /usr/${FN_TARGET})
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static) # no MinGW runtime DLLs to find at run time
elseif(FN_LIBC STREQUAL "wasi")
    # A WASI command module, with Clang's WebAssembly toolchain and Debian's wasi-libc; CMake
    # 3.25 knows no WASI system. printf without floating-point conversions, which fn never
    # asks for, makes the module a third smaller.
    set(CMAKE_SYSTEM_NAME Generic)
    set(CMAKE_CXX_COMPILER_TARGET ${FN_TARGET})
    set(CMAKE_SYSROOT /usr)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib++ -Wl,--strip-all")
    set(CMAKE_CXX_STANDARD_LIBRARIES_INIT -lc-printscan-no-floating-point)
    set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
elseif(FN_LIBC STREQUAL "musl")
    # Debian's compiler for the machine, with the headers and libraries of musl, built here, in
    # place of glibc's, and the flags of the table that musl's ABI there needs. Its C++ headers
    # are made for glibc and musl has no C++ library: the program uses the C headers alone.
    set(CMAKE_SYSTEM_NAME Linux)
    set(compiler ${CMAKE_CXX_COMPILER})
    include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(JOIN flags " " flags)
    set(CMAKE_CXX_FLAGS_INIT
        "${flags} -nostdinc -isystem ${fn_musl}/include -isystem ${compiler_headers}")
    # -B puts musl's start files (rcrt1.o for a static PIE) and libc.a before glibc's.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-B ${fn_musl}/lib/")
    if(flags MATCHES "(^| )-nostdlib( |$)")
        # The compiler's own start files and runtime are of another ABI: musl's alone, in order.
        set(start crt1.o)
        if(FN_LINK STREQUAL "static-pie")
            set(start rcrt1.o)
        endif()
        string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " ${fn_musl}/lib/${start} ${fn_musl}/lib/crti.o")
        set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-lc ${fn_musl}/lib/crtn.o")
    endif()
elseif(NOT FN_LINK STREQUAL "dynamic")
    message(FATAL_ERROR "${FN_TARGET} links glibc, which a program may hold only with its "
                        "sources and a way to relink it: link it dynamically")
else()
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_FIND_ROOT_PATH /usr/${FN_TARGET})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(runner STREQUAL "-")
    unset(CMAKE_CROSSCOMPILING_EMULATOR)
    return()
endif()
list(POP_FRONT runner emulator)
find_program(FN_EMULATOR_${emulator} ${emulator} PATHS /usr/lib/wine)
if(NOT FN_EMULATOR_${emulator})
    set(fn_missing_emulator ${emulator}) # the tests that run fn say so, as skipped
    return()
endif()
list(TRANSFORM runner REPLACE "^packaging/" "${CMAKE_CURRENT_LIST_DIR}/../packaging/")
set(CMAKE_CROSSCOMPILING_EMULATOR ${FN_EMULATOR_${emulator}} ${runner})
if(FN_LIBC STREQUAL "mingw")
    # Wine runs in a prefix of the build's own, quietly and without offering Mono or Gecko.
    find_program(FN_ENV env)
    list(PREPEND CMAKE_CROSSCOMPILING_EMULATOR ${FN_ENV} WINEPREFIX=${CMAKE_BINARY_DIR}/wine
         WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
endif()
