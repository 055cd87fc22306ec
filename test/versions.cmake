# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run under cmake -P by a test: each package manager orders fn's versions as their changelog
# does, a pre-release before its release, each spelled as its format spells it (fn_version_for,
# cmake/version.cmake): each format's own tool, as its module asks it (fn_<module>_version_order:
# dpkg --compare-versions, rpm's own rpm.vercmp, pacman's vercmp), is asked of each pair of the
# table, both ways round, as is the order the changelog's reader checks; and every spelling is
# one its format takes. Skipped, after every other check, for a tool that is missing.
#   cmake -P versions.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version.cmake) # and the formats' modules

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
    # and each format whose package manager sorts versions, as its module asks that
    foreach(format IN LISTS fn_formats)
        fn_format_hook(order_of ${format} version_order)
        if(NOT order_of)
            continue()
        endif()
        fn_version_for(a ${format} "${older}")
        fn_version_for(b ${format} "${newer}")
        cmake_language(CALL ${order_of} forward "${a}" "${b}")
        if(forward MATCHES "^needs (.*)")
            list(APPEND missing "${CMAKE_MATCH_1}")
            continue()
        endif()
        cmake_language(CALL ${order_of} backward "${b}" "${a}")
        math(EXPR reversed "0 - ${expected}")
        if(NOT forward STREQUAL expected OR NOT backward STREQUAL "${reversed}")
            list(APPEND problems "${format}: ${a} against ${b} is [${forward}], and the other "
                                 "way [${backward}], not ${expected} and ${reversed}")
        endif()
        math(EXPR compared "${compared} + 1")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES missing)

# What each format lets a version hold, as its module says, and a file's name or an image's tag
# (OCI's [A-Za-z0-9_][A-Za-z0-9._-]*) neither "~" nor more. Every format of formats.txt has a
# spelling and says what it may hold: fn_version_for stops without one.
set(allowed_oci "^[A-Za-z0-9_][A-Za-z0-9._-]*$")
set(allowed_source "${allowed_oci}")
foreach(format IN LISTS fn_formats)
    fn_format_hook(characters ${format} version_characters)
    if(NOT characters)
        list(APPEND problems "${format}'s module does not say what its version may hold "
                             "(fn_<module>_version_characters)")
        continue()
    endif()
    cmake_language(CALL ${characters} allowed_${format})
endforeach()
foreach(case IN LISTS cases)
    separate_arguments(case UNIX_COMMAND "${case}")
    list(GET case 0 version)
    foreach(format IN LISTS fn_formats ITEMS oci source)
        fn_version_for(spelled ${format} "${version}")
        if(DEFINED allowed_${format} AND NOT spelled MATCHES "${allowed_${format}}")
            list(APPEND problems "${format} spells ${version} ${spelled}, which it cannot hold")
        endif()
    endforeach()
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
