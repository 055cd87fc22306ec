# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# fn's version and its changelog, from CHANGELOG.md alone: the one reader of it. Its newest entry
# is the version, for project() and every package, and its date the release's time; the
# packages' changelogs are written from it, each by its format's module. Included before
# project() at configure, and by CPack's and CTest's scripts.
#
# CHANGELOG.md: free text, then one entry per version, newest first, each a heading
# "## VERSION (YYYY-MM-DD)" and bullet lines "- ...", continued on lines indented by two spaces.
# VERSION is X.Y.Z, or a pre-release of it, X.Y.Z~rc1 (letters, then a number), which every
# package manager must sort before X.Y.Z.
#
# Read once, it sets:
#   FN_VERSION          the newest version, as written: 1.1.0~rc1
#   fn_version_number   its release, as project() takes it: 1.1.0
#   fn_version_epoch    its date, as seconds since 1970 at 00:00 UTC: the release's time
#   fn_changelog_count  the number of entries; entry I (0, the newest, to count - 1) has
#                       fn_changelog_I_version, _date (YYYY-MM-DD), _weekday and _month (their
#                       English names, Tue and Dec), _epoch and _text, its lines "- item" and
#                       "  continued", each ended by a line feed.
#
# fn_version_for(VAR FORMAT [VERSION]): VERSION (FN_VERSION by default) as FORMAT spells it, so
# that a pre-release sorts before its release there and fits its names: a row of formats.txt,
# whose module spells it (fn_<module>_version), or oci (the image's tag) or source (the
# release's own files).
#
# fn_changelog_live(): stops unless the newest entry is dated today or earlier, by the clock
# (not SOURCE_DATE_EPOCH): the release is dated so, and apt takes no repository dated later than
# its clock ("Not live until"). The release's configure calls it.
#
# fn_changelog_file(FORMAT FILE MAINTAINER RELEASE): FILE is the changelog of the package
# (targets.cmake's fn_package_name) of FORMAT, every entry written by its module
# (fn_<module>_changelog_entry) with its version as FORMAT spells it, a blank line between
# entries; MAINTAINER is "Name <address>", RELEASE the package's release. FILE is left as it is
# when already so.

include_guard(GLOBAL)

# FN_CHANGELOG: another changelog in its place, for the tests of this reader.
set(fn_changelog ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md)
if(FN_CHANGELOG)
    set(fn_changelog ${FN_CHANGELOG})
endif()
get_filename_component(fn_changelog ${fn_changelog} ABSOLUTE)

function(fn_version_for var format)
    set(version "${ARGN}")
    if(NOT version)
        set(version "${FN_VERSION}")
    endif()
    if(format MATCHES "^(oci|source)$")
        # a file's name and an image's tag ([A-Za-z0-9_.-]), which nothing sorts
        string(REPLACE "~" "-" version "${version}")
    else()
        fn_format_hook(spell ${format} version)
        if(NOT spell)
            message(FATAL_ERROR "No spelling of fn's version for ${format}: its module says how "
                                "it spells a pre-release (fn_<module>_version)")
        endif()
        cmake_language(CALL ${spell} version "${version}")
    endif()
    set(${var} "${version}" PARENT_SCOPE)
endfunction()

# fn_version_less(VAR A B): VAR is TRUE where version A comes before B: their releases as
# numbers, then a pre-release before its release, then the pre-releases' letters, then numbers.
function(fn_version_less var a b)
    foreach(side a b)
        string(REGEX MATCH "^([0-9.]+)(~([a-z]+)([0-9]+))?$" matched "${${side}}")
        set(${side}_number ${CMAKE_MATCH_1})
        set(${side}_pre "${CMAKE_MATCH_2}")
        set(${side}_letters "${CMAKE_MATCH_3}")
        set(${side}_count "${CMAKE_MATCH_4}")
    endforeach()
    set(less FALSE)
    if(a_number VERSION_LESS b_number)
        set(less TRUE)
    elseif(a_number VERSION_EQUAL b_number AND NOT a_pre STREQUAL b_pre)
        if(b_pre STREQUAL "")
            set(less TRUE)
        elseif(NOT a_pre STREQUAL "")
            if(a_letters STRLESS b_letters)
                set(less TRUE)
            elseif(a_letters STREQUAL b_letters AND a_count LESS b_count)
                set(less TRUE)
            endif()
        endif()
    endif()
    set(${var} ${less} PARENT_SCOPE)
endfunction()

function(fn_changelog_fail line)
    string(JOIN "" why ${ARGN})
    message(FATAL_ERROR "CHANGELOG.md:${line}: ${why}")
endfunction()

# An entry's heading: its version, and its date as the formats write it.
function(fn_changelog_heading number text)
    if(NOT text MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        fn_changelog_fail(${number} "an entry begins \"## VERSION (YYYY-MM-DD)\", not \"${text}\"")
    endif()
    set(version "${CMAKE_MATCH_1}")
    set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    if(NOT version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(~[a-z]+[0-9]+)?$")
        fn_changelog_fail(${number} "${version} is no version: X.Y.Z, or a pre-release of it "
                                    "such as X.Y.Z~rc1")
    endif()
    # date knows the calendar: it refuses a day that is none, and names the day and the month in
    # English, as the changelogs of the formats want them.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC
                            date -u -d "${date} 00:00:00" "+%s %a %b"
                    OUTPUT_VARIABLE day OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT day MATCHES "^([0-9]+) ([A-Z][a-z][a-z]) ([A-Z][a-z][a-z])$")
        fn_changelog_fail(${number} "${date} is no day since 1970")
    endif()
    set(epoch ${CMAKE_MATCH_1})
    set(weekday ${CMAKE_MATCH_2})
    set(month_name ${CMAKE_MATCH_3})
    set(prefix fn_changelog_${fn_changelog_count})
    set(${prefix}_version "${version}" PARENT_SCOPE)
    set(${prefix}_date "${date}" PARENT_SCOPE)
    set(${prefix}_epoch ${epoch} PARENT_SCOPE)
    set(${prefix}_line ${number} PARENT_SCOPE)
    set(${prefix}_weekday "${weekday}" PARENT_SCOPE)
    set(${prefix}_month "${month_name}" PARENT_SCOPE)
endfunction()

# Read line by line as text: a line may hold any character, ";" and brackets too.
file(READ ${fn_changelog} _fn_text)
if(NOT _fn_text MATCHES "\n$")
    string(APPEND _fn_text "\n")
endif()
set(fn_changelog_count 0)
set(_fn_line 0)
set(_fn_last "") # what the entry's last line was: the heading, an item, or a blank after one
while(NOT _fn_text STREQUAL "")
    string(FIND "${_fn_text}" "\n" _fn_end)
    string(SUBSTRING "${_fn_text}" 0 ${_fn_end} _fn_this)
    math(EXPR _fn_end "${_fn_end} + 1")
    string(SUBSTRING "${_fn_text}" ${_fn_end} -1 _fn_text)
    math(EXPR _fn_line "${_fn_line} + 1")
    if(_fn_this MATCHES "^## ")
        if(_fn_last STREQUAL "heading")
            fn_changelog_fail(${_fn_heading} "an entry lists what changed in it, in lines "
                                             "\"- ...\"")
        endif()
        set(_fn_heading ${_fn_line})
        set(_fn_i ${fn_changelog_count})
        fn_changelog_heading(${_fn_line} "${_fn_this}")
        set(fn_changelog_${_fn_i}_text "")
        # newest first, one entry a version, none dated after a newer one
        if(_fn_i GREATER 0)
            math(EXPR _fn_newer "${_fn_i} - 1")
            fn_version_less(_fn_ordered "${fn_changelog_${_fn_i}_version}"
                            "${fn_changelog_${_fn_newer}_version}")
            if(NOT _fn_ordered)
                fn_changelog_fail(${_fn_line} "${fn_changelog_${_fn_i}_version} follows "
                                  "${fn_changelog_${_fn_newer}_version}: the newest comes first")
            endif()
            if(fn_changelog_${_fn_i}_epoch GREATER fn_changelog_${_fn_newer}_epoch)
                fn_changelog_fail(${_fn_line} "${fn_changelog_${_fn_i}_date} is later than the "
                                  "newer ${fn_changelog_${_fn_newer}_date}")
            endif()
        endif()
        math(EXPR fn_changelog_count "${fn_changelog_count} + 1")
        set(_fn_last heading)
    elseif(fn_changelog_count EQUAL 0)
        continue() # the title and what it says of the changelog
    elseif(_fn_this MATCHES "^- [^ ]")
        string(APPEND fn_changelog_${_fn_i}_text "${_fn_this}\n")
        set(_fn_last item)
    elseif(_fn_this MATCHES "^   *[^ ]" AND _fn_last STREQUAL "item")
        string(REGEX REPLACE "^ +" "  " _fn_this "${_fn_this}")
        string(APPEND fn_changelog_${_fn_i}_text "${_fn_this}\n")
    elseif(_fn_this MATCHES "^ *$")
        if(_fn_last STREQUAL "item")
            set(_fn_last blank)
        endif()
    else()
        fn_changelog_fail(${_fn_line} "an entry holds lines \"- ...\", each continued on lines "
                                      "indented by two spaces, not \"${_fn_this}\"")
    endif()
endwhile()
if(fn_changelog_count EQUAL 0)
    message(FATAL_ERROR "CHANGELOG.md has no entry \"## VERSION (YYYY-MM-DD)\"")
endif()
if(_fn_last STREQUAL "heading")
    fn_changelog_fail(${_fn_heading} "an entry lists what changed in it, in lines \"- ...\"")
endif()
set(FN_VERSION "${fn_changelog_0_version}")
string(REGEX REPLACE "~.*$" "" fn_version_number "${FN_VERSION}")
set(fn_version_epoch ${fn_changelog_0_epoch})
unset(_fn_text)
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fn_changelog})
endif()

function(fn_changelog_live)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    unset(ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP now "%s" UTC)
    string(TIMESTAMP today "%Y-%m-%d" UTC)
    if(NOT saved STREQUAL "")
        set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    endif()
    if(fn_changelog_0_epoch GREATER now)
        fn_changelog_fail(${fn_changelog_0_line} "${FN_VERSION} is dated ${fn_changelog_0_date}, "
                          "later than today, ${today}: apt would refuse the release until then "
                          "(\"Not live until\"); date it today")
    endif()
endfunction()

function(fn_changelog_file format file maintainer release)
    fn_format_hook(entry_of ${format} changelog_entry)
    if(NOT entry_of)
        message(FATAL_ERROR "No changelog for ${format}: its module writes none")
    endif()
    set(text "")
    math(EXPR last "${fn_changelog_count} - 1")
    foreach(i RANGE ${last})
        fn_version_for(version ${format} "${fn_changelog_${i}_version}")
        if(i GREATER 0)
            string(APPEND text "\n")
        endif()
        cmake_language(CALL ${entry_of} entry ${i} ${fn_package_name} "${version}"
                       "${fn_changelog_${i}_text}" "${maintainer}" "${release}")
        string(APPEND text "${entry}")
    endforeach()
    file(WRITE ${file}.new "${text}")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
    file(REMOVE ${file}.new)
endfunction()

# The formats' modules, which spell the version and write the changelogs.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
