# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What every format's packing shares, at configure: cpack makes fn-VERSION-Linux.tar.gz from
# the plain install, and the packages of each format whose "native" column names this machine
# (a .deb and an .rpm), where their tools are installed. A build for another target makes the
# archive (a zip for Windows) that a release ships for it, and for a Linux target the packages
# its machine has a name for in targets.txt. Each file is named by fn_packed_files
# (artifacts.cmake); what is a format's own, its module says (cmake/formats/, targets.cmake).
# For the tests it sets fn_<format> (ON where this build makes that package), fn_<format>_missing
# (what keeps it from being made) and fn_package_file().

include(artifacts)
include(GNUInstallDirs)
# What every package says of fn, whatever its format, each packer given it under these names.
set(CPACK_PACKAGE_NAME ${fn_package_name}) # targets.cmake's, as every file and folder has it
set(CPACK_PACKAGE_VENDOR "The fn developers")
set(CPACK_PACKAGE_CONTACT "The fn developers <fn@example.org>")
set(CPACK_FN_LICENSE MIT) # as SPDX names it
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write fn() to standard output")
# The summary as a title, as RPM's and Arch Linux's are written.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(fn_package_title "${first}${rest}")
# Lines of the extended description, short enough for dpkg's listing.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "fn writes the four characters fn() to its standard output, with no newline"
    "after them, and exits with status 0. It ignores its arguments, the environment"
    "and standard input, and never waits for input, so it can stand wherever a"
    "command must produce that exact text.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/packed.cmake)
# What packs again what CPack made (cpack/packed.cmake): Debian's Python, the sources' fnrelease
# (run by its files' paths, as a PYTHONPATH could not hold a ":" of the path), and the time of
# every entry where SOURCE_DATE_EPOCH gives none.
set(CPACK_FN_PYTHON ${FN_PYTHON})
set(CPACK_FN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_FN_EPOCH ${fn_version_epoch})
fn_packed_files(fn_packs ${FN_VERSION} ${FN_TARGET})
# CPack's own archive, and each generator's default, takes the version as the release's files do.
fn_version_for(CPACK_PACKAGE_VERSION source)
# What this build packs, by format: an archive of the plain install (this machine's own build
# makes CPack's fn-VERSION-Linux.tar.gz), and its packages, each of a component of its own name.
set(CPACK_GENERATOR TGZ)
set(fn_package_formats "")
unset(archive)
foreach(pair IN LISTS fn_packs)
    string(REGEX MATCH "^([^=]+)=(.+)$" pair "${pair}")
    set(format ${CMAKE_MATCH_1})
    fn_format(license ${format} license)
    if(license STREQUAL "-")
        if(DEFINED archive)
            message(FATAL_ERROR "targets.txt names ${FN_TARGET} an archive of two formats, "
                                "${archive} and ${format}: give it one")
        endif()
        set(archive ${format})
        fn_format_hook(package ${format} package)
        cmake_language(CALL ${package} ${format} ${CMAKE_MATCH_2} "" OFF archive_missing)
    else()
        list(APPEND fn_package_formats ${format})
    endif()
endforeach()
if(FN_LIBC STREQUAL "wasi")
    set(CPACK_STRIP_FILES OFF) # the module is linked stripped; no strip here reads it
endif()
# What a build for a target packed is recorded beside each file, for the release's manifest:
# each file by the name made here (CPACK_FN_FILES), and what fnrelease.record is told of the
# build, as its arguments.
if(FN_TARGET)
    list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/record.cmake)
    set(CPACK_FN_FILES ${fn_packs})
    set(CPACK_FN_RECORD --target=${FN_TARGET} --kind=${FN_LIBC} --link=${FN_LINK}
                        --platform=${fn_target_${FN_TARGET}_image})
endif()

# fn_package_file(VAR FORMAT): VAR is the file of FORMAT that this build packs, empty for none.
function(fn_package_file var format)
    set(${var} "" PARENT_SCOPE)
    foreach(pair IN LISTS fn_packs)
        if(pair MATCHES "^${format}=(.+)$")
            set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# Which packages are made, fn_<format>, and what keeps one the table names from being made,
# fn_<format>_missing, for its test to say as skipped: the tools of its row, and what its
# module asks for. Every package takes the manual gzipped.
find_program(GZIP gzip)
foreach(format IN LISTS fn_package_formats)
    set(fn_${format}_missing "")
    if(NOT GZIP)
        set(fn_${format}_missing "gzip (Debian: gzip)")
    endif()
    fn_format(tools ${format} tools)
    foreach(need IN LISTS tools)
        string(REPLACE ":" ";" need "${need}")
        list(GET need 0 program)
        list(GET need 1 package)
        find_program(FN_TOOL_${program} ${program})
        if(NOT FN_TOOL_${program})
            list(APPEND fn_${format}_missing "${program} (Debian: ${package})")
        endif()
    endforeach()
    list(JOIN fn_${format}_missing ", " fn_${format}_missing)
    if(fn_${format}_missing)
        fn_package_file(file ${format})
        message(STATUS "No ${fn_${format}_missing}: cpack makes no ${file}")
    endif()
endforeach()
if(NOT fn_package_formats OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT GZIP)
    foreach(format IN LISTS fn_package_formats)
        set(fn_${format} OFF)
    endforeach()
    include(CPack)
    return()
endif()
set(static OFF) # a target's static program; this machine's packages stay as they were
if(CMAKE_CROSSCOMPILING AND FN_LINK MATCHES "^static")
    set(static ON)
endif()

# Each package takes the program and the documents laid out for it by its module, which plain
# installs leave out; cpack picks the component for the generator it runs.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack/components.cmake)
# cpack reaches a package folder whose path a packer cannot take through a link in here.
include(paths)
fn_temp_dir(CPACK_FN_TEMP_DIR)

# The manual, gzipped for every package: gzip -n keeps names and times out, so that the package
# is reproducible.
set(manual ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${manual})
add_custom_command(
    OUTPUT ${manual}/fn.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/fn.1 ${manual}
    COMMAND ${GZIP} -9nkf ${manual}/fn.1
    DEPENDS ${PROJECT_SOURCE_DIR}/fn.1
    VERBATIM)
add_custom_target(fn_manual ALL DEPENDS ${manual}/fn.1.gz)

# fn_package_documents(FORMAT [NO_LICENSE]): a module's package takes the manual, and the license
# (but with NO_LICENSE, where the module lays out a text of its own) and the notices of what its
# link put into fn in the folder that formats.txt gives, as each format lays out the licenses of
# what a package holds.
function(fn_package_documents format)
    fn_format(licenses ${format} license)
    install(FILES ${PROJECT_BINARY_DIR}/man/fn.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${format} EXCLUDE_FROM_ALL)
    if(NOT "${ARGN}" STREQUAL "NO_LICENSE")
        install(FILES LICENSE DESTINATION ${licenses} COMPONENT ${format} EXCLUDE_FROM_ALL)
    endif()
    if(CMAKE_CROSSCOMPILING)
        install(DIRECTORY ${fn_notices}/ DESTINATION ${licenses}
                COMPONENT ${format} EXCLUDE_FROM_ALL)
    endif()
endfunction()

# Each package, laid out and set up by its module (fn_<module>_package), for the machine the
# table names for a target; its module may find it cannot be made here.
foreach(format IN LISTS fn_package_formats)
    fn_package_file(file ${format})
    set(machine "")
    if(CMAKE_CROSSCOMPILING)
        set(machine ${fn_target_${FN_TARGET}_${format}})
    endif()
    fn_format_hook(package ${format} package)
    cmake_language(CALL ${package} ${format} ${file} "${machine}" ${static} fn_${format}_missing)
    set(fn_${format} ON)
    if(fn_${format}_missing)
        set(fn_${format} OFF)
    endif()
endforeach()

# Each package that can be made: a CPack generator, or CPack's External generator, which has the
# module of each format it packs make it (cpack/external.cmake).
foreach(format IN LISTS fn_package_formats)
    if(NOT fn_${format})
        continue()
    endif()
    fn_format(generator ${format} packer)
    if(NOT DEFINED CPACK_FN_COMPONENTS_${generator})
        list(APPEND CPACK_GENERATOR ${generator})
        set(CPACK_FN_COMPONENTS_${generator} program)
    endif()
    list(APPEND CPACK_FN_COMPONENTS_${generator} ${format})
endforeach()
if(DEFINED CPACK_FN_COMPONENTS_External)
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/cpack/external.cmake)
endif()

include(CPack)
