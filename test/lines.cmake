# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Text read a line per list element: ; [ ] made other characters, which CMake's lists would
# otherwise split or nest on. Included by the documents' checks (docs.cmake, figures.cmake),
# which run under `cmake -P`.

include_guard()
string(ASCII 1 semi)
string(ASCII 2 open)
string(ASCII 3 close)
function(encode var)
    string(REPLACE ";" "${semi}" text "${${var}}")
    string(REPLACE "[" "${open}" text "${text}")
    string(REPLACE "]" "${close}" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()
function(decode var)
    string(REPLACE "${semi}" ";" text "${${var}}")
    string(REPLACE "${open}" "[" text "${text}")
    string(REPLACE "${close}" "]" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()
