# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# fn_hardening: what a Linux distribution would turn on for a program, each flag only where the
# toolchain takes it; for Windows, what its loader honours.
# Included at configure by CMakeLists.txt.

add_library(fn_hardening INTERFACE)

set(FN_LINK dynamic CACHE STRING "How fn is linked: dynamic, static-pie or static")
set_property(CACHE FN_LINK PROPERTY STRINGS dynamic static-pie static)
if(NOT FN_LINK MATCHES "^(dynamic|static-pie|static)$")
    message(FATAL_ERROR "FN_LINK is '${FN_LINK}': dynamic, static-pie or static")
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Each linker flag given that the toolchain takes.
function(fn_link_flags)
    foreach(flag IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "fn_ld${flag}" ok)
        check_linker_flag(CXX "LINKER:${flag}" ${ok})
        if(${ok})
            target_link_options(fn_hardening INTERFACE "LINKER:${flag}")
        endif()
    endforeach()
endfunction()

# Windows: ASLR (with the high-entropy addresses a 64-bit program can have), no execution of
# data, and no link time in the header, so that the same sources give the same program.
if(FN_LIBC STREQUAL "mingw")
    fn_link_flags(--dynamicbase --nxcompat --no-insert-timestamp)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        fn_link_flags(--high-entropy-va)
    endif()
endif()

if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

# A plain static program is the one kind that is not position-independent.
check_pie_supported()
if(CMAKE_CXX_LINK_PIE_SUPPORTED AND NOT FN_LINK STREQUAL "static")
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# A flag the target cannot honour is taken with a warning only (on hppa, say): refuse those.
set(CMAKE_REQUIRED_FLAGS -Werror)
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "fn_cxx${flag}" ok)
    check_cxx_compiler_flag(${flag} ${ok})
    if(${ok})
        target_compile_options(fn_hardening INTERFACE ${flag})
    endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)

# The C library's checked variants need the optimiser; the toolchain may predefine a level.
# Glibc has them; musl has none, and would take the macro without a word.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <stdio.h>
#ifndef __GLIBC__
#error no checked variants
#endif
int main() { return 0; }]] fn_libc_fortifies)
if(fn_libc_fortifies)
    target_compile_options(fn_hardening INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
endif()

# No executable stack, and no library the program does not call into. Full RELRO where a loader
# applies it: musl's static start-up relocates and never makes the relocated data read-only, so
# there RELRO would only cost a page, and binding at start guards nothing without it (the
# linker's default, -z relro, is turned off). docs/building.md has the figures.
fn_link_flags(-z,noexecstack --as-needed)
if(FN_LIBC STREQUAL "musl")
    fn_link_flags(-z,norelro)
else()
    fn_link_flags(-z,relro -z,now)
endif()

if(NOT FN_LINK STREQUAL "dynamic")
    string(MAKE_C_IDENTIFIER "fn_ld_${FN_LINK}" ok)
    check_linker_flag(CXX -${FN_LINK} ${ok})
    if(NOT ${ok})
        message(FATAL_ERROR "FN_LINK is ${FN_LINK}, but this toolchain cannot link that way.")
    endif()
    # As a link item it comes after CMake's own -pie, which would otherwise win.
    target_link_libraries(fn_hardening INTERFACE -${FN_LINK})
endif()
