# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run under cmake -P by a test: the changelog's reader (cmake/version.cmake), given each
# changelog of the table in place of CHANGELOG.md: it refuses a malformed one, naming its line
# and what is wrong; of the others it takes the newest entry's version and date, and writes each
# package's changelog (each format's module writes its entries), of which
# dpkg-parsechangelog and rpmspec read back entry by entry without a warning, the tree's own
# 1.0.0 as the .deb has always carried it; as the release reads it, it refuses an entry dated
# later than today by the clock, whatever SOURCE_DATE_EPOCH says. Skipped, after every other
# check, for a tool that is missing.
#   cmake -DWORK=... -P changelog.cmake

if(MODE STREQUAL "write")
    # a configure's reading, in a process of its own, as a malformed changelog stops it
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version.cmake)
    if(LIVE)
        fn_changelog_live() # as the release's configure reads it
    endif()
    foreach(format IN LISTS fn_formats)
        fn_format_hook(entry ${format} changelog_entry)
        if(entry)
            fn_changelog_file(${format} "${WORK}/changelog.${format}"
                              "The fn developers <fn@example.org>" 1)
        endif()
    endforeach()
    file(WRITE "${WORK}/version" "${FN_VERSION} ${fn_version_number} ${fn_version_epoch}")
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version.cmake) # the tree's own, and fn_version_for

# case(NAME OUTCOME EXPECTED LINE...): a changelog of those lines after the heading's, and what
# comes of it: OUTCOME "refused" and EXPECTED what the message says; or OUTCOME the version, its
# release and its time, and EXPECTED each entry's version=the epoch of its date. "{semicolon}"
# stands for ";", at which a list would split.
string(JOIN "\n" head "<!--" "SPDX-FileCopyrightText: 2026 The fn developers" "-->" ""
     "# Changes" "" "Free text." "") # the first entry is on line 9
set(first "## 1.0.0 (2026-12-22)"
    "- First release: writes fn() to standard output and exits 0.")
set(cases "")
function(case name outcome expected)
    set(cases ${cases} ${name} PARENT_SCOPE)
    set(outcome_${name} "${outcome}" PARENT_SCOPE)
    set(expected_${name} "${expected}" PARENT_SCOPE)
    set(text "${head}")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 3 ${last}) # ARGV, unlike ARGN, keeps an empty line
        string(APPEND text "\n${ARGV${i}}")
    endforeach()
    string(REPLACE "{semicolon}" ";" text "${text}")
    set(text_${name} "${text}\n" PARENT_SCOPE)
endfunction()
case(one "1.0.0 1.0.0 1797897600" "1.0.0=1797897600" ${first})
case(pre-release "1.1.0~rc1 1.1.0 1799107200" "1.1.0~rc1=1799107200 1.0.0=1797897600"
     "## 1.1.0~rc1 (2027-01-05)" ""
     "- Items with 100% of %{name}, {semicolon} and [brackets],"
     "  continued"
     "    and indented further."
     "- Another."
     "" ${first})
case(same-day "1.1.0 1.1.0 1803772800"
     "1.1.0=1803772800 1.1.0~rc2=1803772800 1.1.0~rc1=1709164800"
     "## 1.1.0 (2027-02-28)" "- Released."
     "## 1.1.0~rc2 (2027-02-28)" "- Second candidate."
     "## 1.1.0~rc1 (2024-02-29)" "- A leap day.")
case(no-date refused "CHANGELOG.md:9: an entry begins \"## VERSION \\(YYYY-MM-DD\\)\""
     "## 1.1.0" "- x")
case(short-version refused "CHANGELOG.md:9: 1.1 is no version" "## 1.1 (2027-01-01)" "- x")
case(dash refused "CHANGELOG.md:9: 1.1.0-rc1 is no version" "## 1.1.0-rc1 (2027-01-01)" "- x")
case(bare-pre refused "CHANGELOG.md:9: 1.1.0~rc is no version" "## 1.1.0~rc (2027-01-01)" "- x")
case(no-day refused "CHANGELOG.md:9: 2027-02-29 is no day" "## 1.1.0 (2027-02-29)" "- x")
case(month refused "CHANGELOG.md:9: 2027-13-01 is no day" "## 1.1.0 (2027-13-01)" "- x")
case(before-1970 refused "CHANGELOG.md:9: 1969-12-31 is no day since 1970" "## 1.1.0 (1969-12-31)"
     "- x")
case(oldest-first refused "CHANGELOG.md:11: 1.1.0 follows 1.0.0"
     ${first} "## 1.1.0 (2027-01-01)" "- x")
case(twice refused "CHANGELOG.md:11: 1.0.0 follows 1.0.0" ${first} "## 1.0.0 (2026-12-22)" "- x")
case(release-first refused "CHANGELOG.md:11: 1.1.0 follows 1.1.0~rc1"
     "## 1.1.0~rc1 (2027-01-01)" "- x" "## 1.1.0 (2027-01-01)" "- y")
case(later-date refused "CHANGELOG.md:11: 2027-01-02 is later than"
     "## 1.1.0 (2027-01-01)" "- x" "## 1.0.0 (2027-01-02)" "- y")
case(empty-entry refused "CHANGELOG.md:9: an entry lists what changed"
     "## 1.1.0 (2027-01-01)" "" ${first})
case(empty-last refused "CHANGELOG.md:11: an entry lists what changed"
     ${first} "## 0.9.0 (2026-01-01)")
case(prose refused "CHANGELOG.md:10: an entry holds lines"
     "## 1.1.0 (2027-01-01)" "What changed:" "- x")
case(stray-continuation refused "CHANGELOG.md:11: an entry holds lines"
     "## 1.1.0 (2027-01-01)" "" "  continued from nothing")
case(nothing refused "CHANGELOG.md has no entry" "Only text.")
# As the release reads it, with SOURCE_DATE_EPOCH years back: dated by the clock, an entry of
# today is taken and one of tomorrow refused.
unset(ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP now "%s" UTC)
math(EXPR midnight "${now} - ${now} % 86400")
math(EXPR next "${midnight} + 86400")
foreach(day midnight next)
    execute_process(COMMAND date -u -d @${${day}} +%Y-%m-%d OUTPUT_VARIABLE ${day}_date
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
set(live release-today release-tomorrow)
case(release-today "1.1.0 1.1.0 ${midnight}" "1.1.0=${midnight} 1.0.0=1797897600"
     "## 1.1.0 (${midnight_date})" "- Today." ${first})
case(release-tomorrow refused "CHANGELOG.md:9: 1.1.0 is dated ${next_date}, later than today, ${midnight_date}: apt would refuse the release until then"
     "## 1.1.0 (${next_date})" "- Tomorrow." ${first})

# What the tree's 1.0.0 gives, as the .deb has carried it since 1.0.0.
set(debian_1.0.0 "fn (1.0.0) unstable; urgency=medium

  * First release: writes fn() to standard output and exits 0.

 -- The fn developers <fn@example.org>  Tue, 22 Dec 2026 00:00:00 +0000
")
set(pacman_pre-release "1.1.0rc1 (2027-01-05)
- Items with 100% of %{name}, ; and [brackets],
  continued
  and indented further.
- Another.

1.0.0 (2026-12-22)
- First release: writes fn() to standard output and exits 0.
")

find_program(PARSECHANGELOG dpkg-parsechangelog)
find_program(RPMSPEC rpmspec)
set(missing "")
if(NOT PARSECHANGELOG)
    list(APPEND missing "dpkg-parsechangelog (Debian: dpkg-dev)")
endif()
if(NOT RPMSPEC)
    list(APPEND missing "rpmspec (Debian: rpm)")
endif()

set(problems "")
foreach(name IN LISTS cases)
    set(text "${text_${name}}")
    set(outcome "${outcome_${name}}")
    set(expected "${expected_${name}}")
    set(work "${WORK}/${name}")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    file(WRITE "${work}/CHANGELOG.md" "${text}")
    set(release "")
    list(FIND live "${name}" found)
    if(found GREATER -1)
        set(release -E env SOURCE_DATE_EPOCH=1000000000 ${CMAKE_COMMAND} -DLIVE=ON)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} ${release} -DMODE=write -DWORK=${work}
                            -DFN_CHANGELOG=${work}/CHANGELOG.md -P ${CMAKE_CURRENT_LIST_FILE}
                    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
    string(REGEX REPLACE "[ \n]+" " " log "${log}") # as message() wraps it
    if(outcome STREQUAL "refused")
        if(NOT failed OR NOT log MATCHES "${expected}")
            list(APPEND problems "${name}: not refused with [${expected}]: ${log}")
        endif()
        continue()
    endif()
    if(failed)
        list(APPEND problems "${name}: refused: ${log}")
        continue()
    endif()
    file(READ "${work}/version" version)
    if(NOT version STREQUAL outcome)
        list(APPEND problems "${name}: version and time [${version}], not [${outcome}]")
    endif()
    separate_arguments(entries UNIX_COMMAND "${expected}")

    # Debian's, entry by entry, as dpkg reads it
    if(PARSECHANGELOG)
        execute_process(COMMAND ${PARSECHANGELOG} -l "${work}/changelog.deb" --format rfc822 --all
                        OUTPUT_VARIABLE parsed ERROR_VARIABLE warned RESULT_VARIABLE failed)
        string(REGEX MATCHALL "(^|\n)(Version|Timestamp|Maintainer): [^\n]+" fields "${parsed}")
        string(REGEX REPLACE "(^|;)\n" "\\1" fields "${fields}")
        set(wanted "")
        foreach(entry IN LISTS entries)
            string(REPLACE "=" ";" entry "${entry}")
            list(GET entry 0 v)
            list(GET entry 1 time)
            list(APPEND wanted "Version: ${v}" "Maintainer: The fn developers <fn@example.org>"
                        "Timestamp: ${time}")
        endforeach()
        if(failed OR warned OR NOT fields STREQUAL wanted)
            list(APPEND problems "${name}: dpkg-parsechangelog reads [${fields}], not "
                                 "[${wanted}]: ${warned}")
        endif()
    endif()
    string(REGEX MATCH "^[^ ]+" top "${version}")
    if(name STREQUAL "one")
        file(READ "${work}/changelog.deb" written)
        if(NOT written STREQUAL debian_1.0.0)
            list(APPEND problems "${name}: Debian's changelog is\n${written}not\n${debian_1.0.0}")
        endif()
    endif()

    # RPM's, in a package's description as rpmbuild reads one: rpm dates an entry at noon
    if(RPMSPEC)
        fn_version_for(rpm_top rpm "${top}")
        file(READ "${work}/changelog.rpm" changes)
        set(package "${work}/fn.rpmbuild") # what rpmbuild builds fn from, but for its files
        file(WRITE "${package}" "Name: fn\nVersion: ${rpm_top}\nRelease: 1\nSummary: fn\n"
                                "License: MIT\n%description\nfn\n%changelog\n${changes}")
        execute_process(COMMAND ${RPMSPEC} -q --qf "[%{CHANGELOGTIME} %{CHANGELOGNAME}\n]"
                                "${package}"
                        OUTPUT_VARIABLE parsed ERROR_VARIABLE warned RESULT_VARIABLE failed)
        set(wanted "")
        foreach(entry IN LISTS entries)
            string(REPLACE "=" ";" entry "${entry}")
            list(GET entry 0 v)
            list(GET entry 1 time)
            math(EXPR time "${time} + 43200")
            string(APPEND wanted "${time} The fn developers <fn@example.org> - ${v}-1\n")
        endforeach()
        if(failed OR warned OR NOT parsed STREQUAL wanted)
            list(APPEND problems "${name}: rpmspec reads\n${parsed}not\n${wanted}${warned}")
        endif()
        execute_process(COMMAND ${RPMSPEC} -q --qf "[%{CHANGELOGTEXT}\n]" "${package}"
                        OUTPUT_VARIABLE text_read)
        if(name STREQUAL "pre-release"
           AND NOT text_read MATCHES "100% of %{name}, ; and \\[brackets\\]")
            list(APPEND problems "${name}: rpm reads the text as\n${text_read}")
        endif()
    endif()

    # the Arch package's, which nothing parses: as pacman -Qc shows it
    if(DEFINED pacman_${name})
        file(READ "${work}/changelog.pacman" written)
        if(NOT written STREQUAL pacman_${name})
            list(APPEND problems "${name}: the Arch changelog is\n${written}not\n${pacman_${name}}")
        endif()
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The changelog's reader:\n  ${problems}")
endif()
list(LENGTH cases count)
message(STATUS "${count} changelogs read as they should be")
if(missing)
    list(JOIN missing ", " missing)
    message("skipped: needs ${missing}")
endif()
