# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run whenever fn is linked again or what reads its map changes: finds in the linker's map (GNU
# ld's or lld's) every file the link took from outside the build BUILD (start files, and archives
# a member was taken from) or from what the build made of a Debian source package
# (BUILD/source-packages.txt, a line "PREFIX|PACKAGE|VERSION|COPYRIGHT|..." each), the Debian
# package of each, and that package's line of licenses.txt. NOTICES receives
# third-party/NAME/copyright for each component whose notice a program must carry, and COMPONENTS a
# line
# "name|package|version|arch|license|notice" for each.
#   cmake -DMAP=... -DBUILD=... -DTABLE=licenses.txt -DNOTICES=... -DCOMPONENTS=...
#         -P notices.cmake

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../owner.cmake)

# Any map names each input it took by its path, after a space: a start file, or an archive with
# the member taken (GNU ld lists every archive it opened too, without a member; the project's own
# objects are relative, or in the build).
set(built "")
if(EXISTS "${BUILD}/source-packages.txt")
    file(STRINGS "${BUILD}/source-packages.txt" built REGEX "\\|")
endif()
file(STRINGS "${MAP}" lines REGEX "/")
set(paths "")
foreach(line IN LISTS lines)
    string(REGEX MATCHALL " /[^ ():]+\\.(o|obj|lo)( |:|$)| /[^ ():]+\\.a\\(" inputs " ${line}")
    foreach(input IN LISTS inputs)
        string(REGEX REPLACE "^ |[ :(]$" "" input "${input}")
        file(REAL_PATH "${input}" path)
        set(source "")
        foreach(record IN LISTS built)
            string(REPLACE "|" ";" record "${record}")
            list(GET record 0 prefix)
            file(REAL_PATH "${prefix}" prefix)
            string(FIND "${path}" "${prefix}/" in_prefix)
            if(in_prefix EQUAL 0)
                set(source "${record}")
            endif()
        endforeach()
        string(FIND "${path}/" "${BUILD}/" in_build)
        get_filename_component(name "${input}" NAME)
        if(name MATCHES "^cc[0-9A-Za-z]+\\.ltrans[0-9]+\\.ltrans\\.o$")
            # GCC's LTO link: fn's own objects, compiled anew into temporary files of the
            # compiler's own naming (gone by now); what the archives gave them is listed apart.
            continue()
        elseif(source)
            list(JOIN source "|" source)
            list(APPEND paths "${path}|${source}")
        elseif(NOT in_build EQUAL 0)
            list(APPEND paths "${path}")
        elseif(path MATCHES "\\.a$")
            # fn's own objects are no archive: this one would ship without its notice.
            message(FATAL_ERROR "The link took ${path}, made in the build of no source package "
                                "that ${BUILD}/source-packages.txt names")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES paths)

file(STRINGS "${TABLE}" rows REGEX "^[^#]")
file(REMOVE_RECURSE "${NOTICES}")
file(MAKE_DIRECTORY "${NOTICES}")
set(records "")
foreach(path IN LISTS paths)
    if(path MATCHES "^([^|]+)\\|[^|]+\\|([^|]+)\\|([^|]+)\\|([^|]+)(\\|.*)?$")
        # Built here from a source package: named by it, its architecture "source".
        set(path "${CMAKE_MATCH_1}")
        set(package "${CMAKE_MATCH_2}")
        set(version "${CMAKE_MATCH_3}")
        set(arch source)
        set(copyright "${CMAKE_MATCH_4}")
    else()
        fn_owner("${path}" owner)
        if(NOT owner)
            message(FATAL_ERROR "The link took ${path}, which no Debian package owns")
        endif()
        string(REGEX REPLACE ":.*" "" package "${owner}")
        execute_process(COMMAND dpkg-query -W -f=\${Version}|\${Architecture}
                                "${owner}"
                        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "|" ";" fields "${fields}")
        list(GET fields 0 version)
        list(GET fields 1 arch)
        file(REAL_PATH "/usr/share/doc/${package}/copyright" copyright)
    endif()
    set(component "")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^([^ ]+) +([^ ]+) +([^ ]+) +(.+)$" row "${row}")
        set(name ${CMAKE_MATCH_1})
        set(notice ${CMAKE_MATCH_3})
        set(license "${CMAKE_MATCH_4}")
        if("${package} ${path}" MATCHES "${CMAKE_MATCH_2}")
            set(component ${name})
            break()
        endif()
    endforeach()
    if(NOT component)
        message(FATAL_ERROR "The link took ${path} of ${package}, which ${TABLE} does not "
                            "name: add its license and whether a program must carry its notice")
    endif()
    list(APPEND records "${component}|${package}|${version}|${arch}|${license}|${notice}")
    if(notice STREQUAL "yes")
        file(MAKE_DIRECTORY "${NOTICES}/third-party/${component}")
        file(COPY_FILE "${copyright}" "${NOTICES}/third-party/${component}/copyright"
             ONLY_IF_DIFFERENT)
    endif()
endforeach()
list(REMOVE_DUPLICATES records)
list(SORT records)
list(JOIN records "\n" records)
file(WRITE "${COMPONENTS}" "${records}\n")
