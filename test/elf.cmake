# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Fails unless BINARY is a hardened ELF program, as LINK (dynamic, static-pie or static) allows:
# no segment both writable and executable (but the PLT of HPPA's and SPARC's glibc ABI) and no
# executable stack always; position-independent
# unless plainly static; full RELRO and bound at start where glibc's start-up applies it, and no
# RELRO under musl's, which leaves it writable; the C library's checked output call when
# FORTIFY; as its only shared library, libc when dynamic, none and no interpreter when static;
# and, when LIBC is musl, nothing of glibc's. maps.cmake shows what of this holds at run time.
#   cmake -DREADELF=... -DBINARY=... -DLINK=... -DLIBC=glibc|musl -DFORTIFY=ON|OFF -P elf.cmake

execute_process(
    COMMAND ${READELF} -W --file-header --program-headers --dynamic --syms ${BINARY}
    OUTPUT_VARIABLE elf
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read ${BINARY}")
endif()

set(lost "")
macro(expect property regex)
    if(NOT elf MATCHES "${regex}")
        list(APPEND lost "${property}")
    endif()
endmacro()
macro(expect_no property regex)
    if(elf MATCHES "${regex}")
        list(APPEND lost "${property}")
    endif()
endmacro()

expect("non-executable stack" "GNU_STACK[^\n]* RW +0x")
# On HPPA and SPARC, glibc's ABI has the dynamic loader write the PLT it then runs: the data
# segment that holds it is writable and executable, whatever the link asks.
if(elf MATCHES "Machine: +(HPPA|Sparc v9)\n")
    set(wx " but for its PLT, which its ABI has written at run time")
else()
    set(wx "")
    expect_no("no segment writable and executable" "\n +LOAD [^\n]* RWE ")
endif()
if(LIBC STREQUAL "musl")
    expect_no("no RELRO (musl's start-up leaves it writable)" "GNU_RELRO")
else()
    expect("GNU_RELRO" "GNU_RELRO")
endif()
if(LINK STREQUAL "static")
    expect("a plain executable" "Type: +EXEC")
    expect_no("no dynamic section" "\n +DYNAMIC ")
else()
    expect("PIE" "Type: +DYN .*\\(FLAGS_1\\)[^\n]* PIE")
    if(NOT LIBC STREQUAL "musl")
        expect("BIND_NOW" "\\(FLAGS\\)[^\n]*BIND_NOW|\\(FLAGS_1\\)[^\n]* NOW")
    endif()
endif()
if(FORTIFY)
    expect("FORTIFY (__printf_chk)" "__printf_chk")
endif()
if(LIBC STREQUAL "musl")
    expect("musl's start-up (__init_libc)" " __init_libc\n")
    expect_no("nothing of glibc's" "GLIBC|_IO_stdin_used|_IO_2_1_stdout_|__libc_setup_tls")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed_lines "${elf}")
set(needed "")
foreach(line IN LISTS needed_lines)
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${line}")
    list(APPEND needed "${library}")
endforeach()
if(LINK STREQUAL "dynamic")
    if(NOT needed MATCHES "^libc\\.so\\.[0-9.]+$")
        list(APPEND lost "NEEDED is [${needed}], not [libc.so.N]")
    endif()
else()
    expect_no("static (it has an interpreter)" "program interpreter")
    if(needed)
        list(APPEND lost "NEEDED is [${needed}], not []")
    endif()
endif()

if(lost)
    list(JOIN lost ", " lost)
    message(FATAL_ERROR "${BINARY} lost: ${lost}")
endif()
set(relro ", RELRO")
if(LIBC STREQUAL "musl")
    set(relro "")
endif()
message(STATUS "${BINARY}: ${LINK}${relro}, W^X${wx}, no executable stack, NEEDED [${needed}]")
