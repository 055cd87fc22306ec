# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's check of its addresses, FN_SOURCE_URL and FN_REPO_URL (cmake/addresses.cmake),
# as its configure makes it: each address of the table is taken as written, taken without its
# trailing slashes, or refused with the rule it breaks.
#   cmake -P addresses.cmake

if(MODE STREQUAL "check")
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/addresses.cmake)
    fn_release_address(address FN_REPO_URL)
    message("taken: [${address}]")
    return()
endif()

# Each case: the address, then what comes of it, "taken: [ADDRESS]" or "refused". "{semicolon}"
# and "{newline}" stand for what a list would split at, or a line would end at.
set(cases
    "https://example.org/fn/packages=taken: [https://example.org/fn/packages]"
    "http://example.org:8080/a/b-c_d.e~f%20=taken: [http://example.org:8080/a/b-c_d.e~f%20]"
    "https://example.org=taken: [https://example.org]"
    "https://example.org/fn/=taken: [https://example.org/fn]"
    "https://example.org/fn//=taken: [https://example.org/fn]"
    "=refused"
    "example.org/fn=refused"
    "/srv/fn=refused"
    "ftp://example.org/fn=refused"
    "https://=refused"
    "https:///fn=refused"
    "https://example.org/my fn=refused"
    "https://example.org/\"fn\"=refused"
    "https://example.org/'fn'=refused"
    "https://example.org/fn{newline}/x=refused"
    "https://example.org/f\tn=refused"
    "https://example.org/fn{semicolon}x=refused"
    "https://example.org/fn?x=1=refused"
    "https://example.org/fn#x=refused"
    "https://example.org/fn\\\\x=refused")
set(rule "it must be an absolute http:// or https:// URL, a host then a path of letters, digits and -._~%!$&()*+,=:@/ alone (no space, quote, semicolon, control character, ?, # or \\)")
set(problems "")
foreach(case IN LISTS cases)
    string(REGEX MATCH "^(.*)=([^=]*)$" matched "${case}")
    set(address "${CMAKE_MATCH_1}")
    set(outcome "${CMAKE_MATCH_2}")
    string(REPLACE "{newline}" "\n" address "${address}")
    string(REPLACE "{semicolon}" ";" address "${address}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DMODE=check "-DFN_REPO_URL=${address}"
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    string(REGEX REPLACE "[ \n]+" " " said "${said}") # as message() wraps it
    if(outcome STREQUAL "refused")
        string(REGEX REPLACE "[ \n]+" " " shown "${address}")
        string(FIND "${said}" "FN_REPO_URL is \"${shown}\": ${rule}" found)
        if(NOT failed OR found EQUAL -1)
            list(APPEND problems "[${address}] not refused with its rule: ${said}")
        endif()
    elseif(failed OR NOT said STREQUAL "${outcome} ")
        list(APPEND problems "[${address}] not ${outcome}: ${said}")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The release's addresses:\n  ${problems}")
endif()
list(LENGTH cases count)
message(STATUS "${count} addresses taken or refused as they should be")
