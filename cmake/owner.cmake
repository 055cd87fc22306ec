# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# fn_owner(PATH VAR): VAR is "PACKAGE[:ARCH]", the Debian package that installed PATH, or empty.
# dpkg knows a file of a merged /usr by the path its package gave, which may lack the /usr.
# Included at configure (packaging.cmake); the build's and the release's Python asks dpkg the
# same way (fnrelease/notices.py, fnrelease/buildinfo.py).
function(fn_owner path var)
    file(REAL_PATH "${path}" real)
    string(REGEX REPLACE "^/usr(/(s?bin|lib[^/]*)/)" "\\1" unmerged "${real}")
    foreach(candidate "${real}" "${unmerged}" "${path}")
        execute_process(COMMAND dpkg-query -S "${candidate}" OUTPUT_VARIABLE owner ERROR_QUIET
                        RESULT_VARIABLE failed)
        if(NOT failed AND owner MATCHES "^([^ ,]+): ")
            set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${var} "" PARENT_SCOPE)
endfunction()
