# cpack makes fn-VERSION-Linux.tar.gz from the plain install, and, where dpkg's tools are
# installed, fn_VERSION_ARCH.deb laid out as Debian's policy asks: the program stripped, the
# manual and changelog gzipped, and a copyright file in place of the bare license.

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
set(CPACK_GENERATOR TGZ)

find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(GZIP gzip)
set(fn_deb ON) # include(CPack) leaves CPACK_GENERATOR changed, so this tells the tests
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(fn_deb OFF) # dpkg-shlibdeps resolves libraries of this machine's architecture only
elseif(NOT DPKG_SHLIBDEPS OR NOT GZIP)
    message(STATUS "No dpkg-shlibdeps or gzip (Debian: dpkg-dev): cpack makes no .deb")
    set(fn_deb OFF)
endif()
if(NOT fn_deb)
    include(CPack)
    return()
endif()

list(APPEND CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The .deb takes the program and the Debian documents below, which plain installs leave out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)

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

# gzip -n keeps names and times out, so that the package is reproducible.
add_custom_command(
    OUTPUT ${debian}/fn.1.gz ${debian}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/fn.1 ${debian}/fn.1
    COMMAND ${GZIP} -9nkf ${debian}/fn.1 ${debian}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/fn.1 ${debian}/changelog
    VERBATIM)
add_custom_target(fn_debian_docs ALL DEPENDS ${debian}/fn.1.gz ${debian}/changelog.gz)

install(FILES ${debian}/fn.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian}/copyright ${debian}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

include(CPack)
