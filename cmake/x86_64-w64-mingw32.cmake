# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# 64-bit Windows, with Debian's MinGW-w64 (POSIX threads variant); CTest runs the programs under
# Wine, in a prefix of the build's own, quietly and without offering to install Mono or Gecko.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLLs to find at run time, and no link time in the header, so that the same
# sources give the same program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

find_program(WINE64 NAMES wine64 wine PATHS /usr/lib/wine)
find_program(FN_ENV env)
if(WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${FN_ENV} WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
            ${WINE64})
else()
    set(fn_missing_emulator wine64)
endif()
