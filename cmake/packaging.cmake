# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# cpack makes fn-VERSION-Linux.tar.gz from the plain install, and, where dpkg's tools are
# installed, a .deb laid out as Debian's policy asks: the program stripped, the manual and
# changelog gzipped, and a copyright file in place of the bare license; where rpm's are, an .rpm
# laid out as Fedora's guidelines ask. A build for another target makes the archive (a zip for
# Windows) that a release ships for it, and for a Linux target the packages its machine has a
# name for in targets.txt: a .deb, an .rpm, and an Arch Linux package made by makepkg. Each
# file is named by fn_artifacts (artifacts.cmake).

include(artifacts)
# What every package says of fn, whatever its format, each packer given it under these names.
set(CPACK_PACKAGE_NAME fn)
set(CPACK_PACKAGE_VENDOR "The fn developers")
set(CPACK_PACKAGE_CONTACT "The fn developers <fn@example.org>")
set(CPACK_FN_LICENSE MIT) # as SPDX names it
set(CPACK_FN_PACKAGE_RELEASE ${fn_package_release})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write fn() to standard output")
# The summary as a title, as RPM's and Arch Linux's are written.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(CPACK_FN_TITLE "${first}${rest}")
# Lines of the extended description, short enough for dpkg's listing.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "fn writes the four characters fn() to its standard output, with no newline"
    "after them, and exits with status 0. It ignores its arguments, the environment"
    "and standard input, and never waits for input, so it can stand wherever a"
    "command must produce that exact text.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/staged.cmake)
fn_artifacts(fn_packs ${FN_VERSION} ${FN_TARGET})
# The version as each packer writes it: CPack's own archive takes an archive's (version.cmake).
fn_version_for(CPACK_PACKAGE_VERSION tarball)
fn_version_for(CPACK_DEBIAN_PACKAGE_VERSION deb)
fn_version_for(CPACK_RPM_PACKAGE_VERSION rpm)
fn_version_for(CPACK_FN_PACMAN_VERSION pacman)
# What this build packs, by format: an archive of the plain install (this machine's own build
# makes CPack's fn-VERSION-Linux.tar.gz), and its packages, each of a component of its own name.
set(CPACK_GENERATOR TGZ)
set(fn_package_formats "")
unset(archive)
foreach(pair IN LISTS fn_packs)
    string(REGEX MATCH "^([^=]+)=(.+)$" pair "${pair}")
    set(format ${CMAKE_MATCH_1})
    set(package_${format} ${CMAKE_MATCH_2})
    if(fn_format_${format}_license STREQUAL "-")
        if(DEFINED archive)
            message(FATAL_ERROR "targets.txt names ${FN_TARGET} an archive of two formats, "
                                "${archive} and ${format}: give it one")
        endif()
        set(archive ${format})
        set(CPACK_FN_ARCHIVE_${format} ON)
        set(CPACK_GENERATOR ${fn_format_${format}_packer})
        # cpack adds the generator's own ending to the name, as the format's pattern has it
        string(REGEX REPLACE "^.*{machine}" "" ending "${fn_format_${format}_file}")
        string(LENGTH "${package_${format}}" length)
        string(LENGTH "${ending}" ending)
        math(EXPR length "${length} - ${ending}")
        string(SUBSTRING "${package_${format}}" 0 ${length} CPACK_PACKAGE_FILE_NAME)
    else()
        list(APPEND fn_package_formats ${format})
    endif()
    if(CMAKE_CROSSCOMPILING) # the target's machine, as the table names it
        set(${format}_arch ${fn_target_${FN_TARGET}_${format}})
    endif()
endforeach()
if(FN_KIND STREQUAL "wasi")
    set(CPACK_STRIP_FILES OFF) # the module is linked stripped; no strip here reads it
endif()
# What a build for a target packed is recorded beside each file, for the release's manifest.
if(FN_TARGET)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/record.cmake)
    set(CPACK_FN_FILES ${fn_packs})
    set(CPACK_FN_TARGET ${FN_TARGET})
    set(CPACK_FN_KIND ${FN_KIND})
    set(CPACK_FN_LINK ${FN_LINK})
    set(CPACK_FN_PLATFORM ${fn_target_${FN_TARGET}_image})
    set(CPACK_FN_BUILD ${PROJECT_BINARY_DIR})
endif()

# Which packages are made, fn_<format>, and what keeps one the table names from being made,
# fn_<format>_missing, for its test to say as skipped: include(CPack) leaves CPACK_GENERATOR
# changed. Every package takes the manual gzipped.
find_program(GZIP gzip)
foreach(format IN LISTS fn_package_formats)
    set(fn_${format} OFF)
    set(fn_${format}_missing "")
    if(NOT GZIP)
        set(fn_${format}_missing "gzip (Debian: gzip)")
    endif()
    foreach(need IN LISTS fn_format_${format}_tools)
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
        message(STATUS "No ${fn_${format}_missing}: cpack makes no ${package_${format}}")
    else()
        set(fn_${format} ON)
    endif()
endforeach()
if(NOT fn_package_formats OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT GZIP)
    include(CPack)
    return()
endif()
set(static OFF) # a target's static program; this machine's packages stay as they were
if(CMAKE_CROSSCOMPILING AND FN_LINK MATCHES "^static")
    set(static ON)
endif()

# makepkg refuses root, so root has it run as nobody in a folder of /tmp (see pacman.cmake),
# the same whoever packs.
set(CPACK_FN_MAKEPKG_DIR /tmp/fn-makepkg-${pacman_arch})
set(pacman_builder_lacks "")
if(fn_pacman)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
        get_filename_component(parent ${CPACK_FN_MAKEPKG_DIR} DIRECTORY)
        execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups
                                test -x ${parent}
                        RESULT_VARIABLE pacman_builder_lacks OUTPUT_QUIET ERROR_QUIET)
    endif()
endif()
if(pacman_builder_lacks)
    message(STATUS "Root has makepkg run as user 65534 in ${parent}, which that user cannot "
                   "enter (chmod 1777 ${parent}), or setpriv is missing: cpack makes no Arch "
                   "Linux package")
    set(fn_pacman OFF)
    set(fn_pacman_missing "setpriv (Debian: util-linux) and a /tmp that user 65534 can enter")
endif()

# Each package takes the program and the documents laid out for it below, which plain installs
# leave out; cpack picks the component for the generator it runs.
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack/components.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME ${package_deb})
if(CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(debian ${PROJECT_BINARY_DIR}/debian)
if(static)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    # fn links musl into itself so that it runs on any Linux of its machine, whatever its C
    # library; lintian, as Debian's policy asks, reads why it lets that pass in the package.
    if(FN_LINK STREQUAL "static-pie")
        set(override [[
# fn is a static PIE and needs no library at all: lintian takes a static PIE for a shared
# library, one that ought to need its C library.
shared-library-lacks-prerequisites [usr/bin/fn]
]])
    else()
        set(override [[
# fn links its C library, musl, statically, so that it runs on any Linux of its machine
# whatever C library that has; musl's notice is in /usr/share/doc/fn/third-party/musl.
statically-linked-binary [usr/bin/fn]
]])
    endif()
    file(WRITE ${debian}/lintian-overrides "${override}")
    install(FILES ${debian}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME fn
            COMPONENT deb EXCLUDE_FROM_ALL)
elseif(CMAKE_CROSSCOMPILING AND fn_deb)
    # dpkg-shlibdeps finds the target's C library in its cross package, whose shlibs name the
    # library's package with the architecture it is for ("libc6.1:alpha"); a package built for
    # that architecture names it bare, as the library's own package does. shlibs.local, which
    # dpkg-shlibdeps reads before any package's, says so; cpack puts it beside its control file.
    file(GLOB libcs /usr/${FN_TARGET}/lib/libc.so.*)
    list(SORT libcs)
    list(POP_FRONT libcs libc)
    include(owner)
    fn_owner("${libc}" libc_package)
    execute_process(COMMAND dpkg-query --control-show "${libc_package}" shlibs
                    OUTPUT_VARIABLE shlibs RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT libc)
        message(FATAL_ERROR "No shlibs for ${FN_TARGET}'s C library (${libc}): install its "
                            "package, as targets.txt names it")
    endif()
    string(REGEX REPLACE ":${deb_arch}( |,|\n)" "\\1" shlibs "${shlibs}")
    file(WRITE ${debian}/shlibs.local "${shlibs}")
    set(CPACK_FN_SHLIBS_LOCAL ${debian}/shlibs.local)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${FN_TARGET}/lib)
endif()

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

# The changelogs, from CHANGELOG.md: Debian's gzipped among the documents, RPM's %changelog, and
# the Arch package's, which pacman -Qc shows.
fn_changelog_file(deb ${debian}/changelog "${CPACK_PACKAGE_CONTACT}" ${CPACK_FN_PACKAGE_RELEASE})
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm/changelog)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/rpm)
fn_changelog_file(rpm ${CPACK_RPM_CHANGELOG_FILE} "${CPACK_PACKAGE_CONTACT}"
                  ${CPACK_FN_PACKAGE_RELEASE})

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
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
set(license_deb "") # its copyright file, among those documents

# The RPM: Fedora's names and tags, the license where %license puts it, and the build's host
# and time taken from nothing but the sources.
set(CPACK_RPM_COMPONENT_INSTALL ON)
# rpmbuild's scripts take the package folder's path unquoted, and so cannot take one with a
# space or any other character the shell reads; cpack reaches such a folder through a link in
# here.
include(paths)
fn_temp_dir(CPACK_FN_TEMP_DIR)
if(PROJECT_BINARY_DIR MATCHES "${fn_unsafe_for_shell}"
   AND CPACK_FN_TEMP_DIR MATCHES "${fn_unsafe_for_shell}")
    message(STATUS "The build folder and ${CPACK_FN_TEMP_DIR} have characters that rpmbuild "
                   "cannot take: cpack makes no .rpm")
    set(fn_rpm OFF)
    set(fn_rpm_missing "a build folder, or TMPDIR, whose path rpmbuild can take")
endif()
set(CPACK_RPM_FILE_NAME ${package_rpm})
if(CMAKE_CROSSCOMPILING)
    # cpack gives rpmbuild --target; rpmbuild's strip and debuginfo are this machine's, and
    # cpack has stripped the program with the target's strip.
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${rpm_arch})
    set(rpm_foreign
        "%define __spec_install_post %{nil}"
        "%define debug_package %{nil}")
endif()
if(static)
    # A static program needs nothing; rpm's ELF scanner would take the hash table of a static
    # PIE for a need of glibc's loader, rtld(GNU_HASH), which no root without glibc provides.
    set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
endif()
# rpmlint's filters for this build's .rpm: packaging/fn.rpmlintrc's, and those of how it is
# linked (rpmlint fails a filter that matches nothing).
file(READ ${PROJECT_SOURCE_DIR}/packaging/fn.rpmlintrc rpmlintrc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/fn.rpmlintrc)
if(static)
    string(APPEND rpmlintrc [[

# fn links musl statically, so that it runs on any Linux of its machine whatever its C library;
# musl's notice is in /usr/share/licenses/fn/third-party/musl.
addFilter("statically-linked-binary /usr/bin/fn")
]])
endif()
if(static AND NOT FN_LINK STREQUAL "static-pie")
    string(APPEND rpmlintrc [[

# Here (32-bit Arm, say) Debian's compiler ignores -static-pie and links a plain static program,
# as targets.txt says: fn is one, at a fixed address.
addFilter("position-independent-executable-suggested /usr/bin/fn")
]])
endif()
file(WRITE ${PROJECT_BINARY_DIR}/fn.rpmlintrc "${rpmlintrc}")
set(CPACK_FN_LINT_rpm ${PROJECT_BINARY_DIR}/fn.rpmlintrc)
set(CPACK_RPM_PACKAGE_RELEASE ${CPACK_FN_PACKAGE_RELEASE})
set(CPACK_RPM_PACKAGE_LICENSE ${CPACK_FN_LICENSE})
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_SUMMARY "${CPACK_FN_TITLE}")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${CPACK_PACKAGE_CONTACT}"
    "%define _buildhost reproducible"
    "%define use_source_date_epoch_as_buildtime 1"
    "%define clamp_mtime_to_source_date_epoch 1"
    "%define _build_id_links none"
    ${rpm_foreign})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT rpm EXCLUDE_FROM_ALL)

# The Arch Linux package: makepkg, from packaging/PKGBUILD, packs what cpack staged, through
# cpack's External generator (see cmake/cpack/pacman.cmake). The machine's name is makepkg's CARCH,
# given by a makepkg.conf of the build's own; its changelog is CHANGELOG.md's.
if(fn_pacman)
    set(CPACK_FN_PKGBUILD ${PROJECT_SOURCE_DIR}/packaging/PKGBUILD)
    set(CPACK_FN_MAKEPKG ${FN_TOOL_makepkg})
    set(CPACK_FN_MAKEPKG_CONF ${PROJECT_BINARY_DIR}/pacman/makepkg.conf)
    set(CPACK_FN_PACMAN_FILE ${package_pacman})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/makepkg.conf.in ${CPACK_FN_MAKEPKG_CONF} @ONLY)
    set(CPACK_FN_PACMAN_CHANGELOG ${PROJECT_BINARY_DIR}/pacman/changelog)
    fn_changelog_file(pacman ${CPACK_FN_PACMAN_CHANGELOG} "${CPACK_PACKAGE_CONTACT}"
                      ${CPACK_FN_PACKAGE_RELEASE})
endif()

# Every package takes the manual gzipped, and the license (but where said otherwise above) and
# the notices of what its link put into fn in the folder that formats.txt gives: beside the
# license for RPM and Arch Linux, among the documents for Debian, as each lays out the licenses
# of what a package holds.
foreach(format IN LISTS fn_package_formats)
    install(FILES ${debian}/fn.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${format} EXCLUDE_FROM_ALL)
    if(NOT DEFINED license_${format})
        install(FILES LICENSE DESTINATION ${fn_format_${format}_license}
                COMPONENT ${format} EXCLUDE_FROM_ALL)
    endif()
    if(CMAKE_CROSSCOMPILING)
        install(DIRECTORY ${fn_notices}/ DESTINATION ${fn_format_${format}_license}
                COMPONENT ${format} EXCLUDE_FROM_ALL)
    endif()
endforeach()

# Each package whose packer has what it needs: a CPack generator, or a script that CPack's
# External generator runs through cpack/external.cmake, with every other scripted format.
set(CPACK_FN_EXTERNAL_FORMATS "")
foreach(format IN LISTS fn_package_formats)
    if(NOT fn_${format})
        continue()
    endif()
    set(generator ${fn_format_${format}_packer})
    if(generator MATCHES "\\.cmake$")
        list(APPEND CPACK_FN_EXTERNAL_FORMATS ${format})
        set(CPACK_FN_PACKER_${format} ${PROJECT_SOURCE_DIR}/${generator})
        set(generator External)
    endif()
    if(NOT DEFINED CPACK_FN_COMPONENTS_${generator})
        list(APPEND CPACK_GENERATOR ${generator})
        set(CPACK_FN_COMPONENTS_${generator} program)
    endif()
    list(APPEND CPACK_FN_COMPONENTS_${generator} ${format})
endforeach()
if(CPACK_FN_EXTERNAL_FORMATS)
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/cpack/external.cmake)
endif()

include(CPack)
