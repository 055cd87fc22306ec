# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# fnrelease.notices reads a linker's map with a line added, the build's own map being MAP, and,
# as each row says, finds what it found in the build (COMPONENTS) or stops, saying why: GCC's
# LTO link takes fn's own objects compiled anew into temporary files, which no package owns,
# while any other object of none would ship without its notice.
#   cmake -DPYTHON=python3 -DMAP=fn.map -DBUILD=... -DTABLE=licenses.txt
#         -DCOMPONENTS=components.txt -DWORK=... -P notices.cmake

cmake_policy(VERSION 3.25)

# case|line added to the map|what fnrelease.notices says, or "" where it finds what the build did
set(cases
    "ltrans|LOAD /tmp/ccW4pQ1x.ltrans0.ltrans.o|"
    "ltrans-text| .text          0x0000000000001169       0x22 /tmp/ccW4pQ1x.ltrans12.ltrans.o|"
    "object|LOAD /tmp/ccW4pQ1x.o|The link took /tmp/ccW4pQ1x.o, which no Debian package owns"
    "like-ltrans|LOAD /tmp/fn.ltrans0.o|The link took /tmp/fn.ltrans0.o, which no Debian package owns"
    "ltrans-member|LOAD /tmp/libx.a(ccW4pQ1x.ltrans0.ltrans.o)|The link took /tmp/libx.a, which no Debian package owns")

file(READ "${MAP}" map)
file(READ "${COMPONENTS}" want)
set(failures "")
foreach(row IN LISTS cases)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 line)
    list(LENGTH row fields)
    set(says "")
    if(fields GREATER 2)
        list(GET row 2 says)
    endif()
    set(dir "${WORK}/${name}")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/fn.map" "${map}${line}\n")
    execute_process(COMMAND ${PYTHON} -B -m fnrelease.notices --map=${dir}/fn.map
                            --build=${BUILD} --table=${TABLE} --notices=${dir}/notices
                            --components=${dir}/components.txt
                    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
    string(REGEX REPLACE "[ \n]+" " " said "${out}") # a message's lines, as one
    if(says)
        string(FIND "${said}" "${says}" at)
        if(NOT failed OR at EQUAL -1)
            string(APPEND failures "\n${name}: should stop saying [${says}], and (exit "
                                   "${failed}) said:\n${out}")
        else()
            message(STATUS "${name}: stops: ${says}")
        endif()
        continue()
    endif()
    set(have "")
    if(EXISTS "${dir}/components.txt")
        file(READ "${dir}/components.txt" have)
    endif()
    if(failed OR NOT have STREQUAL want)
        string(APPEND failures "\n${name}: should find what the build did:\n${want}and (exit "
                               "${failed}) found:\n${have}${out}")
    else()
        message(STATUS "${name}: finds what the build did")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "fnrelease.notices, given a map with a line added:${failures}")
endif()
