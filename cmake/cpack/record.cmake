# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run by cpack after each generator of a build for a target: beside each file it made, in the
# folder cpack puts it, FILE.json records what was packed, written by fnrelease.record, which says
# what it holds. Here, what only the formats' modules say: each file's format, by the name
# configure gave it (packaging.cmake's CPACK_FN_FILES, the one place a package's name is made);
# a signed release's package is signed by its module, where it is signed inside
# (fn_<module>_sign), with the keys the release gives cpack; and the filters its linter takes
# (fn_<module>_lint).

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)

# The build cpack installs from, and how its suite starts its program (test/CMakeLists.txt
# writes that after CPack's settings are written, so it is read here).
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
set(suite "")
if(EXISTS "${build}/fn_suite.cmake")
    include("${build}/fn_suite.cmake")
    set(suite --suite "--missing=${suite_missing}")
    foreach(word IN LISTS suite_emulator)
        list(APPEND suite "--emulator=${word}")
    endforeach()
    foreach(skip IN LISTS suite_skips)
        list(APPEND suite "--skip=${skip}")
    endforeach()
endif()

foreach(path IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(file "${path}" NAME)
    if(CPACK_GENERATOR STREQUAL "External" AND file STREQUAL "${CPACK_PACKAGE_FILE_NAME}.json")
        continue() # what the External generator says of what it staged
    endif()
    set(format "")
    foreach(pair IN LISTS CPACK_FN_FILES)
        if(pair MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_2 STREQUAL file)
            set(format ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT format)
        message(FATAL_ERROR "cpack made ${file}, which no format of formats.txt names")
    endif()
    fn_format_hook(sign ${format} sign)
    if(sign AND CPACK_FN_SIGNING_KEYS)
        cmake_language(CALL ${sign} "${path}" "${CPACK_PACKAGE_DIRECTORY}" ${CPACK_FN_RPMSIGN}
                       ${CPACK_FN_GPG} ${CPACK_FN_SIGNING_KEYS} ${CPACK_FN_SIGNING_TIME})
    endif()
    set(given "")
    fn_format(licenses ${format} license) # "-": an archive of the plain install
    if(licenses STREQUAL "-")
        list(APPEND given --archive)
    endif()
    fn_format_hook(lint_of ${format} lint)
    if(lint_of)
        cmake_language(CALL ${lint_of} lint)
        list(APPEND given "--lint=${lint}")
    endif()
    execute_process(COMMAND ${CPACK_FN_PYTHON} -B -m fnrelease.record "--packed=${path}"
                            "--record=${CPACK_PACKAGE_DIRECTORY}/${file}.json"
                            --format=${format} "--build=${build}" ${CPACK_FN_RECORD}
                            ${given} ${suite}
                    WORKING_DIRECTORY "${CPACK_FN_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
