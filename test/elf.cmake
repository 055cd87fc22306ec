# Fails unless BINARY is a hardened ELF program: PIE, full RELRO, no executable stack, the
# C library's checked output call (when FORTIFY), and libc as its only shared library (none,
# and no interpreter, when STATIC).
#   cmake -DREADELF=... -DBINARY=... -DSTATIC=ON|OFF -DFORTIFY=ON|OFF -P elf.cmake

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

expect("PIE" "Type: +DYN .*\\(FLAGS_1\\)[^\n]* PIE")
expect("GNU_RELRO" "GNU_RELRO")
expect("BIND_NOW" "\\(FLAGS\\)[^\n]*BIND_NOW|\\(FLAGS_1\\)[^\n]* NOW")
expect("non-executable stack" "GNU_STACK[^\n]* RW +0x")
if(FORTIFY)
    expect("FORTIFY (__printf_chk)" "__printf_chk")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed_lines "${elf}")
set(needed "")
foreach(line IN LISTS needed_lines)
    string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${line}")
    list(APPEND needed "${library}")
endforeach()
if(STATIC)
    set(want_needed "")
    if(elf MATCHES "program interpreter")
        list(APPEND lost "static (it has an interpreter)")
    endif()
else()
    set(want_needed "libc.so.6")
endif()
if(NOT needed STREQUAL want_needed)
    list(APPEND lost "NEEDED is [${needed}], not [${want_needed}]")
endif()

if(lost)
    list(JOIN lost ", " lost)
    message(FATAL_ERROR "${BINARY} lost: ${lost}")
endif()
message(STATUS "${BINARY}: PIE, RELRO, BIND_NOW, no executable stack, NEEDED [${needed}]")
