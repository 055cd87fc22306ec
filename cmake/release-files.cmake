# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads release-files.txt, the one reader of it, at configure: for the release's build
# (cmake/dist.cmake), which lists the files in the manifest and runs their writers, and for the
# release's tests (test/release.cmake), which name files before there is a manifest. The
# manifest carries what the writers and the tests run later need: each file's format and the
# formats that describe it (described_by).

include(${CMAKE_CURRENT_LIST_DIR}/repository-layout.cmake) # fn_repository_keyring, for {keyring}

# fn_release_files(PREFIX VERSION SIGNED [FILES NAME...] [SIGNATURES NAME...] [TABLE PATH]): the
# release's own files, of VERSION (as a file's name spells it), SIGNED or not (a boolean), with
# the files and signatures that the repositories' writer names, sorted by the table's patterns;
# unsigned, without those of the rows that only a signed release holds.
#   PREFIX_entries     the manifest's entries for them, in the table's order, each
#                      "FORMAT FILE DESCRIBED_BY" (formats apart by commas, "-": none), which
#                      fnrelease.manifest reads (own_entries)
#   PREFIX_writers     the writers this release runs, each once, in their order: after those the
#                      "after" column names, and those of the files they describe
#   PREFIX_all_writers every writer of the table, in that order, whether this release runs it
#   PREFIX_<format>    the files of each format of the table
# A name no row takes, a column that names no format, writers that wait on each other, and a
# writer of both a file and what describes it stop configure. TABLE: another table, for its tests.
function(fn_release_files prefix version signed)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "TABLE" "FILES;SIGNATURES")
    set(table "${arg_TABLE}")
    if(NOT table)
        set(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release-files.txt)
    endif()
    file(STRINGS "${table}" rows REGEX "^[^# ]")
    set(pool_files ${arg_FILES})
    set(pool_signature ${arg_SIGNATURES})
    set(entries "")
    set(formats "")
    set(writers "")
    set(describers "")
    set(running "") # the writers of rows this release holds
    # entry(NAME FORMAT DESCRIBED): NAME listed, as FORMAT, described by DESCRIBED ("-": none).
    macro(entry name format described)
        list(APPEND entries "${format} ${name} ${described}")
        list(APPEND files_${format} "${name}")
    endmacro()

    foreach(row IN LISTS rows)
        separate_arguments(fields UNIX_COMMAND "${row}")
        list(LENGTH fields columns)
        if(NOT columns EQUAL 7)
            message(FATAL_ERROR "${table}: a row has ${columns} columns, not 7: ${row}")
        endif()
        list(POP_FRONT fields format pattern writer after sign unsigned described)
        if(NOT sign MATCHES "^(yes|no)$")
            message(FATAL_ERROR "${table}: signed is yes or no, not ${sign}: ${row}")
        endif()
        if(NOT unsigned MATCHES "^(yes|no)$")
            message(FATAL_ERROR "${table}: unsigned is yes or no, not ${unsigned}: ${row}")
        endif()
        # A row a signed release alone holds still takes its names, and is checked as any.
        set(held ON)
        if(NOT signed AND unsigned STREQUAL "no")
            set(held OFF)
        else()
            list(APPEND running ${writer})
        endif()
        list(APPEND formats ${format})
        list(APPEND writers_of_${format} ${writer})
        if(NOT writer IN_LIST writers)
            list(APPEND writers ${writer})
        endif()
        string(REPLACE "," ";" after "${after}")
        list(REMOVE_ITEM after -)
        list(APPEND after_${writer} ${after})
        list(APPEND formats_of_${writer} ${format})
        string(REPLACE "," ";" by "${described}")
        list(REMOVE_ITEM by -)
        list(APPEND describers ${by})
        foreach(describer IN LISTS by)
            list(APPEND described_for_${describer} ${writer})
        endforeach()

        # Its files: its own name, or the names of the repositories' writer its pattern takes.
        string(REPLACE "{version}" "${version}" name "${pattern}")
        string(REPLACE "{keyring}" "${fn_repository_keyring}" name "${name}")
        set(pool pool_files)
        if(format STREQUAL "signature")
            set(pool pool_signature)
        endif()
        set(taken "${name}")
        if(name MATCHES "[*]")
            string(REGEX REPLACE "([][+.^$()|?\\\\])" "\\\\\\1" regex "${name}")
            string(REPLACE "*" ".*" regex "${regex}")
            set(taken "${${pool}}")
            list(FILTER taken INCLUDE REGEX "^${regex}$")
        endif()
        if(taken)
            list(REMOVE_ITEM ${pool} ${taken})
        endif()
        if(NOT held)
            continue()
        endif()
        foreach(name IN LISTS taken)
            entry("${name}" ${format} ${described})
            if(signed AND sign STREQUAL "yes")
                entry("${name}.asc" signature -)
            endif()
        endforeach()
    endforeach()
    set(untaken ${pool_files} ${pool_signature})
    if(untaken)
        list(JOIN untaken ", " untaken)
        message(FATAL_ERROR "${table}: no row takes ${untaken}, which the repositories' writer "
                            "names")
    endif()

    # The writers, each once all those it comes after have run, and those of what its files
    # describe; of those ready, the first row's.
    list(REMOVE_DUPLICATES formats)
    set(ordered "")
    set(left ${writers})
    while(left)
        set(next "")
        foreach(writer IN LISTS left)
            set(waits "")
            foreach(format IN LISTS after_${writer})
                if(format STREQUAL "*")
                    list(APPEND waits ${writers})
                elseif(format IN_LIST formats)
                    list(APPEND waits ${writers_of_${format}})
                else()
                    message(FATAL_ERROR "${table}: ${writer} comes after ${format}, of no row")
                endif()
            endforeach()
            foreach(format IN LISTS formats_of_${writer})
                list(APPEND waits ${described_for_${format}})
            endforeach()
            list(REMOVE_ITEM waits ${writer} ${ordered})
            if(NOT waits)
                set(next ${writer})
                break()
            endif()
        endforeach()
        if(NOT next)
            list(JOIN left ", " left)
            message(FATAL_ERROR "${table}: the writers ${left} each wait on another")
        endif()
        list(APPEND ordered ${next})
        list(REMOVE_ITEM left ${next})
    endwhile()

    # What describes a file, by its SHA-256, is made after it: never by the file's own writer.
    list(REMOVE_DUPLICATES describers)
    foreach(by IN LISTS describers)
        if(NOT by IN_LIST formats)
            message(FATAL_ERROR "${table}: a file is described by ${by}, of no row")
        endif()
        foreach(writer IN LISTS described_for_${by})
            if(writer IN_LIST writers_of_${by})
                message(FATAL_ERROR "${table}: ${writer} makes both ${by} and a file it describes")
            endif()
        endforeach()
    endforeach()

    set(${prefix}_entries "${entries}" PARENT_SCOPE)
    set(${prefix}_all_writers ${ordered} PARENT_SCOPE)
    set(run "")
    foreach(writer IN LISTS ordered)
        if(writer IN_LIST running)
            list(APPEND run ${writer})
        endif()
    endforeach()
    set(${prefix}_writers ${run} PARENT_SCOPE)
    foreach(format IN LISTS formats ITEMS signature)
        set(${prefix}_${format} ${files_${format}} PARENT_SCOPE)
    endforeach()
endfunction()
