# fn_hardening: what a Linux distribution would turn on for a program, each flag only where the
# toolchain takes it. ELF only: other formats have their own defaults and flags.

add_library(fn_hardening INTERFACE)

option(FN_STATIC "Build fn as a static PIE" OFF)

if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported()
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "fn_cxx${flag}" ok)
    check_cxx_compiler_flag(${flag} ${ok})
    if(${ok})
        target_compile_options(fn_hardening INTERFACE ${flag})
    endif()
endforeach()

# The C library's checked variants need the optimiser; the toolchain may predefine a level.
target_compile_options(fn_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)

# Full RELRO, no executable stack, and no library the program does not call into.
foreach(flag -z,relro -z,now -z,noexecstack --as-needed)
    string(MAKE_C_IDENTIFIER "fn_ld${flag}" ok)
    check_linker_flag(CXX "LINKER:${flag}" ${ok})
    if(${ok})
        target_link_options(fn_hardening INTERFACE "LINKER:${flag}")
    endif()
endforeach()

if(FN_STATIC)
    check_linker_flag(CXX -static-pie fn_ld_static_pie)
    if(NOT fn_ld_static_pie)
        message(FATAL_ERROR "FN_STATIC is on, but this toolchain cannot link a static PIE.")
    endif()
    # As a link item it comes after CMake's own -pie, which would otherwise win.
    target_link_libraries(fn_hardening INTERFACE -static-pie)
endif()
