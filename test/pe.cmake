# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Fails unless BINARY is a hardened Windows program: relocatable for ASLR (DYNAMIC_BASE, and
# its relocations kept), HIGH_ENTROPY_VA when 64-bit, NX_COMPAT, no link time in its header,
# and no DLL of the MinGW runtime to find.
#   cmake -DOBJDUMP=... -DBINARY=... -DBITS=32|64 -P pe.cmake

execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE pe RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${BINARY}")
endif()
set(lost "")
set(wanted DYNAMIC_BASE NX_COMPAT "Base Relocation Directory \\[\\.reloc\\]"
           "Time/Date[^\n]* 1970\n") # the time stamp is 0
if(BITS EQUAL 64)
    list(APPEND wanted HIGH_ENTROPY_VA)
endif()
foreach(property IN LISTS wanted)
    if(NOT pe MATCHES "${property}")
        list(APPEND lost "${property}")
    endif()
endforeach()
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${pe}")
foreach(dll IN LISTS dlls)
    if(dll MATCHES "(lib(gcc|stdc|winpthread)|mingw)")
        list(APPEND lost "static runtime (${dll})")
    endif()
endforeach()
if(lost)
    list(JOIN lost ", " lost)
    message(FATAL_ERROR "${BINARY} lost: ${lost}")
endif()
message(STATUS "${BINARY}: ASLR, NX, no time stamp; ${dlls}")
