# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Each package manager orders fn's versions as their changelog does, a pre-release before its
# release, each spelled as its format spells it (fn_version_for, cmake/version.cmake): dpkg
# --compare-versions, rpm's own rpm.vercmp and pacman's vercmp are asked of each pair of the table,
# both ways round, as is the order the changelog's reader checks; and every spelling is one its
# format takes. Skipped, after every other check, for a tool that is missing.
#   cmake -P versions.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version.cmake)

# older  newer; "=" between them: the same version
set(cases
    "1.1.0~rc1 1.1.0"
    "1.1.0~rc1 1.1.0~rc2"
    "1.1.0~rc2 1.1.0~rc10"
    "1.1.0~beta2 1.1.0~rc1"
    "1.1.0~alpha1 1.1.0~beta1"
    "1.0.0 1.1.0~rc1"
    "1.1.0 1.1.1~beta1"
    "1.1.1~beta1 1.1.1"
    "1.1.0~rc1 1.1.1"
    "1.9.0 1.10.0"
    "1.0.9 1.1.0~rc1"
    "1.1.0~rc1 = 1.1.0~rc1"
    "1.1.0 = 1.1.0")

set(problems "")
set(missing "")
find_program(DPKG dpkg)
find_program(RPM rpm)
find_program(VERCMP vercmp)
foreach(tool DPKG=dpkg RPM=rpm VERCMP=pacman-package-manager)
    string(REGEX REPLACE "=.*" "" variable "${tool}")
    string(REGEX REPLACE ".*=" "" package "${tool}")
    if(NOT ${variable})
        string(TOLOWER "${variable}" program)
        list(APPEND missing "${program} (Debian: ${package})")
    endif()
endforeach()

# compare(VAR FORMAT A B): VAR is -1, 0 or 1 as FORMAT's own tool orders A and B.
function(compare var format a b)
    if(format STREQUAL "deb")
        set(order "none")
        foreach(relation lt=-1 eq=0 gt=1)
            string(REGEX REPLACE "=.*" "" operator "${relation}")
            execute_process(COMMAND ${DPKG} --compare-versions "${a}" ${operator} "${b}"
                            RESULT_VARIABLE failed)
            if(NOT failed)
                string(REGEX REPLACE ".*=" "" order "${relation}")
                break()
            endif()
        endforeach()
    elseif(format STREQUAL "rpm")
        execute_process(COMMAND ${RPM} --eval "%{lua: print(rpm.vercmp('${a}', '${b}'))}"
                        OUTPUT_VARIABLE order OUTPUT_STRIP_TRAILING_WHITESPACE)
    else()
        execute_process(COMMAND ${VERCMP} "${a}" "${b}" OUTPUT_VARIABLE order
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(${var} "${order}" PARENT_SCOPE)
endfunction()

set(compared 0)
foreach(case IN LISTS cases)
    separate_arguments(case UNIX_COMMAND "${case}")
    list(LENGTH case length)
    set(expected -1)
    if(length EQUAL 3)
        list(REMOVE_AT case 1)
        set(expected 0)
    endif()
    list(GET case 0 older)
    list(GET case 1 newer)
    # the changelog's own order, which refuses an entry out of it
    fn_version_less(less "${older}" "${newer}")
    fn_version_less(more "${newer}" "${older}")
    if((expected EQUAL -1 AND NOT (less AND NOT more)) OR (expected EQUAL 0 AND (less OR more)))
        list(APPEND problems "the changelog's reader orders ${older} and ${newer} wrong")
    endif()
    foreach(pair deb=DPKG rpm=RPM pacman=VERCMP)
        string(REGEX REPLACE "=.*" "" format "${pair}")
        string(REGEX REPLACE ".*=" "" tool "${pair}")
        fn_version_for(a ${format} "${older}")
        fn_version_for(b ${format} "${newer}")
        if(NOT ${tool})
            continue()
        endif()
        compare(forward ${format} "${a}" "${b}")
        compare(backward ${format} "${b}" "${a}")
        math(EXPR reversed "0 - ${expected}")
        if(NOT forward STREQUAL expected OR NOT backward STREQUAL "${reversed}")
            list(APPEND problems "${format}: ${a} against ${b} is [${forward}], and the other "
                                 "way [${backward}], not ${expected} and ${reversed}")
        endif()
        math(EXPR compared "${compared} + 1")
    endforeach()
endforeach()

# What each format lets a version hold: Debian's and RPM's a "~" (RPM no "-"), pacman's no "-",
# and a file's name or an image's tag (OCI's [A-Za-z0-9_][A-Za-z0-9._-]*) neither "~" nor more.
foreach(case IN LISTS cases)
    separate_arguments(case UNIX_COMMAND "${case}")
    list(GET case 0 version)
    foreach(pair "deb=^[0-9][A-Za-z0-9.+~]*$" "rpm=^[0-9][A-Za-z0-9.+~]*$"
                 "pacman=^[0-9][A-Za-z0-9.+]*$" "tarball=^[A-Za-z0-9_][A-Za-z0-9._-]*$"
                 "zip=^[A-Za-z0-9_][A-Za-z0-9._-]*$" "oci=^[A-Za-z0-9_][A-Za-z0-9._-]*$"
                 "source=^[A-Za-z0-9_][A-Za-z0-9._-]*$")
        string(REGEX REPLACE "=.*" "" format "${pair}")
        string(REGEX REPLACE "^[^=]*=" "" allowed "${pair}")
        fn_version_for(spelled ${format} "${version}")
        if(NOT spelled MATCHES "${allowed}")
            list(APPEND problems "${format} spells ${version} ${spelled}, which it cannot hold")
        endif()
    endforeach()
endforeach()
# A new format of formats.txt has a spelling too: fn_version_for stops without one.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/targets.cmake)
foreach(format IN LISTS fn_formats)
    fn_version_for(spelled ${format} 1.1.0~rc1)
endforeach()

if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "Versions out of order:\n  ${problems}")
endif()
message(STATUS "${compared} comparisons by the package managers' own tools agree")
if(missing)
    list(JOIN missing ", " missing)
    message("skipped: needs ${missing}")
endif()
