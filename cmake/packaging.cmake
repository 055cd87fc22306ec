# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# cpack makes fn-VERSION-Linux.tar.gz from the plain install, and, where dpkg's tools are
# installed, a .deb laid out as Debian's policy asks: the program stripped, the manual and
# changelog gzipped, and a copyright file in place of the bare license; where rpm's are, an .rpm
# laid out as Fedora's guidelines ask. A build for another target makes the archive (a zip for
# Windows) that a release ships for it. Each file is named by fn_artifacts (artifacts.cmake).

set(CPACK_PACKAGE_NAME fn)
set(CPACK_PACKAGE_VENDOR "The fn developers")
set(CPACK_PACKAGE_CONTACT "The fn developers <fn@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write fn() to standard output")
# Lines of the extended description, short enough for dpkg's listing.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "fn writes the four characters fn() to its standard output, with no newline"
    "after them, and exits with status 0. It ignores its arguments, the environment"
    "and standard input, and never waits for input, so it can stand wherever a"
    "command must produce that exact text.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-staged.cmake)
include(artifacts)
fn_artifacts(fn_packs ${PROJECT_VERSION} ${FN_TARGET})
set(CPACK_GENERATOR TGZ)
fn_artifact(archive archive ${fn_packs})
if(archive MATCHES "^(.+)\\.zip$")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ${CMAKE_MATCH_1})
elseif(archive MATCHES "^(.+)\\.tar\\.gz$")
    set(CPACK_PACKAGE_FILE_NAME ${CMAKE_MATCH_1})
endif()
if(FN_KIND STREQUAL "wasi")
    set(CPACK_STRIP_FILES OFF) # the module is linked stripped; no strip here reads it
endif()

find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(RPMBUILD rpmbuild)
find_program(GZIP gzip)
set(fn_deb OFF) # include(CPack) leaves CPACK_GENERATOR changed, so this tells the tests
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT GZIP)
    # dpkg-shlibdeps resolves libraries of this machine's architecture only.
    include(CPack)
    return()
endif()
if(DPKG_SHLIBDEPS)
    set(fn_deb ON)
    list(APPEND CPACK_GENERATOR DEB)
else()
    message(STATUS "No dpkg-shlibdeps (Debian: dpkg-dev): cpack makes no .deb")
endif()
if(RPMBUILD)
    list(APPEND CPACK_GENERATOR RPM)
else()
    message(STATUS "No rpmbuild (Debian: rpm): cpack makes no .rpm")
endif()

# Each package takes the program and the documents laid out for it below, which plain installs
# leave out; cpack picks the component for the generator it runs.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-components.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
fn_artifact(CPACK_DEBIAN_FILE_NAME deb ${fn_packs})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(debian ${PROJECT_BINARY_DIR}/debian)

# Debian's machine-readable copyright, with the license text from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(POP_FRONT license_lines) # its title; Debian names the license "Expat"
list(POP_FRONT license_lines) # and the blank line after it
list(GET license_lines 0 notice)
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright "${notice}")
set(license_text "")
foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
        set(line ".")
    endif()
    string(APPEND license_text " ${line}\n")
endforeach()
file(CONFIGURE OUTPUT ${debian}/copyright CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fn

Files: *
Copyright: @copyright@
License: Expat
@license_text@]] @ONLY)

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${debian}/changelog @ONLY)

# gzip -n keeps names and times out, so that the package is reproducible. Debian's policy has
# documents over 4 KiB compressed, as the README is.
add_custom_command(
    OUTPUT ${debian}/fn.1.gz ${debian}/changelog.gz ${debian}/README.md.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/fn.1 ${PROJECT_SOURCE_DIR}/README.md
            ${debian}
    COMMAND ${GZIP} -9nkf ${debian}/fn.1 ${debian}/changelog ${debian}/README.md
    DEPENDS ${PROJECT_SOURCE_DIR}/fn.1 ${PROJECT_SOURCE_DIR}/README.md ${debian}/changelog
    VERBATIM)
add_custom_target(fn_debian_docs ALL
                  DEPENDS ${debian}/fn.1.gz ${debian}/changelog.gz ${debian}/README.md.gz)

install(FILES ${debian}/copyright ${debian}/changelog.gz ${debian}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# The RPM: Fedora's names and tags, the license where %license puts it, and the build's host
# and time taken from nothing but the sources.
set(CPACK_RPM_COMPONENT_INSTALL ON)
# rpmbuild's scripts take the package folder's path unquoted, and so cannot take one with a
# space or any other character the shell reads; cpack reaches such a folder through a link in
# here.
set(CPACK_FN_LINKS_DIR "$ENV{TMPDIR}")
if(NOT CPACK_FN_LINKS_DIR)
    set(CPACK_FN_LINKS_DIR /tmp)
endif()
set(CPACK_FN_RPM_UNSAFE "[^-+,./0-9:=@A-Z^_a-z~%]")
if(PROJECT_BINARY_DIR MATCHES "${CPACK_FN_RPM_UNSAFE}"
   AND CPACK_FN_LINKS_DIR MATCHES "${CPACK_FN_RPM_UNSAFE}")
    message(STATUS "The build folder and ${CPACK_FN_LINKS_DIR} have characters that rpmbuild "
                   "cannot take: cpack makes no .rpm")
    list(REMOVE_ITEM CPACK_GENERATOR RPM)
endif()
fn_artifact(CPACK_RPM_FILE_NAME rpm ${fn_packs})
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_RPM_PACKAGE_SUMMARY "${first}${rest}") # Fedora's summaries start with a capital
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_PACKAGE_CONTACT}"
    "%define _buildhost reproducible"
    "%define use_source_date_epoch_as_buildtime 1"
    "%define clamp_mtime_to_source_date_epoch 1"
    "%define _build_id_links none")
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/fn
        COMPONENT rpm EXCLUDE_FROM_ALL)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT rpm EXCLUDE_FROM_ALL)

# Both packages take the manual gzipped.
foreach(component debian rpm)
    install(FILES ${debian}/fn.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
