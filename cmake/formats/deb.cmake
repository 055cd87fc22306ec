# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The .deb and apt's repository: Debian's module (formats.txt), loaded by targets.cmake in
# whichever process reads the formats. fn_deb_package runs at configure (packaging.cmake),
# fn_deb_staged and fn_deb_packed under cpack, the repository's functions at the release's configure
# (repository-layout.cmake; fnrelease/deb_repository.py makes it); the version's spelling and the
# changelog's entries wherever they are asked for.

# apt's repository: its pool, a folder for each source package, and its suite.
set(fn_repository_pool apt/pool/main/f)
set(fn_repository_dists apt/dists/stable)

# fn_deb_version(VAR VERSION): dpkg sorts "~" before anything, even the end: 1.1.0~rc1 < 1.1.0.
function(fn_deb_version var version)
    set(${var} "${version}" PARENT_SCOPE)
endfunction()

# fn_deb_version_characters(VAR): what a Debian version may hold, as a regular expression.
function(fn_deb_version_characters var)
    set(${var} "^[0-9][A-Za-z0-9.+~]*$" PARENT_SCOPE)
endfunction()

# fn_deb_version_order(VAR A B): VAR is -1, 0 or 1 as dpkg orders A and B, or "needs ..." where
# dpkg is missing (the tests ask it).
function(fn_deb_version_order var a b)
    find_program(FN_DPKG dpkg)
    set(order "needs dpkg (Debian: dpkg)")
    if(FN_DPKG)
        set(order "none")
        foreach(relation lt=-1 eq=0 gt=1)
            string(REGEX REPLACE "=.*" "" operator "${relation}")
            execute_process(COMMAND ${FN_DPKG} --compare-versions "${a}" ${operator} "${b}"
                            RESULT_VARIABLE failed)
            if(NOT failed)
                string(REGEX REPLACE ".*=" "" order "${relation}")
                break()
            endif()
        endforeach()
    endif()
    set(${var} "${order}" PARENT_SCOPE)
endfunction()

# fn_deb_changelog_entry(VAR ENTRY PACKAGE VERSION ITEMS MAINTAINER RELEASE): an entry of
# PACKAGE's Debian changelog, dated as the changelog's entry ENTRY (version.cmake): Debian's
# policy has "  * item", continued four spaces in, then the maintainer's trailer. The one writer
# of a Debian changelog, fn's and the keyring package's.
function(fn_deb_changelog_entry var entry package version items maintainer release)
    set(date "${fn_changelog_${entry}_date}")
    string(SUBSTRING "${date}" 0 4 year)
    string(SUBSTRING "${date}" 8 2 day)
    set(date "${fn_changelog_${entry}_weekday}, ${day} ${fn_changelog_${entry}_month} ${year}")
    # every line after a line feed, the first too, for the replacements
    set(items "\n${items}")
    string(REPLACE "\n  " "\n    " items "${items}")
    string(REPLACE "\n- " "\n  * " items "${items}")
    string(SUBSTRING "${items}" 1 -1 items)
    set(${var} "${package} (${version}) unstable; urgency=medium\n\n${items}\n -- ${maintainer}  ${date} 00:00:00 +0000\n" PARENT_SCOPE)
endfunction()

# fn_deb_package(FORMAT FILE MACHINE STATIC MISSING): CPack's settings for the .deb FILE, for
# MACHINE (empty: this machine's), laid out as Debian's policy asks: the changelog and the long
# documents gzipped, a copyright file in place of the bare license, lintian's override for a
# STATIC program, and where dpkg-shlibdeps reads a foreign C library's shlibs. MISSING holds
# what this machine lacks to make it.
function(fn_deb_package format file machine static missing)
    set(debian ${PROJECT_BINARY_DIR}/debian)
    set(CPACK_DEB_COMPONENT_INSTALL ON PARENT_SCOPE)
    set(CPACK_DEBIAN_FILE_NAME ${file} PARENT_SCOPE)
    fn_version_for(version deb)
    set(CPACK_DEBIAN_PACKAGE_VERSION ${version} PARENT_SCOPE)
    if(machine)
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${machine} PARENT_SCOPE)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SECTION utils PARENT_SCOPE)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional PARENT_SCOPE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON PARENT_SCOPE)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON PARENT_SCOPE)
    set(CPACK_FN_DEB_SHLIBS_LOCAL "" PARENT_SCOPE)
    if(static)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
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
# whatever C library that has; musl's notice is in /usr/@CMAKE_INSTALL_DOCDIR@/third-party/musl.
statically-linked-binary [usr/bin/fn]
]])
        endif()
        string(CONFIGURE "${override}" override @ONLY)
        file(WRITE ${debian}/lintian-overrides "${override}")
        # lintian reads a package's overrides from the file of its name
        install(FILES ${debian}/lintian-overrides
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
                RENAME ${CPACK_PACKAGE_NAME} COMPONENT ${format} EXCLUDE_FROM_ALL)
    elseif(machine AND "${${missing}}" STREQUAL "")
        # dpkg-shlibdeps finds the target's C library in its cross package, whose shlibs name the
        # library's package with the architecture it is for ("libc6.1:alpha"); a package built for
        # that architecture names it bare, as the library's own package does. shlibs.local, which
        # dpkg-shlibdeps reads before any package's, says so; cpack puts it beside its control
        # file (fn_deb_staged).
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
        string(REGEX REPLACE ":${machine}( |,|\n)" "\\1" shlibs "${shlibs}")
        file(WRITE ${debian}/shlibs.local "${shlibs}")
        set(CPACK_FN_DEB_SHLIBS_LOCAL ${debian}/shlibs.local PARENT_SCOPE)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${FN_TARGET}/lib PARENT_SCOPE)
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
Upstream-Name: @CPACK_PACKAGE_NAME@

Files: *
Copyright: @copyright@
License: Expat
@license_text@]] @ONLY)

    # The changelog, gzipped among the documents with the README: gzip -n keeps names and times
    # out, so that the package is reproducible; Debian's policy has documents over 4 KiB
    # compressed, as the README is.
    fn_changelog_file(${format} ${debian}/changelog "${CPACK_PACKAGE_CONTACT}"
                      ${fn_package_release})
    add_custom_command(
        OUTPUT ${debian}/changelog.gz ${debian}/README.md.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${debian}
        COMMAND ${GZIP} -9nkf ${debian}/changelog ${debian}/README.md
        DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${debian}/changelog
        VERBATIM)
    add_custom_target(fn_debian_docs ALL DEPENDS ${debian}/changelog.gz ${debian}/README.md.gz)
    install(FILES ${debian}/copyright ${debian}/changelog.gz ${debian}/README.md.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${format} EXCLUDE_FROM_ALL)
    fn_package_documents(${format} NO_LICENSE) # its copyright file, among those documents
endfunction()

# fn_deb_staged(STAGING): dpkg-shlibdeps, run by cpack in the folder it packs (one a package: for
# fn, all components in one), reads debian/shlibs.local there before any package's shlibs; cpack
# removes that folder before it packs.
function(fn_deb_staged staging)
    if(NOT CPACK_FN_DEB_SHLIBS_LOCAL)
        return()
    endif()
    file(GLOB packages LIST_DIRECTORIES true "${staging}/*")
    foreach(package IN LISTS packages)
        file(MAKE_DIRECTORY "${package}/debian")
        file(COPY_FILE "${CPACK_FN_DEB_SHLIBS_LOCAL}" "${package}/debian/shlibs.local")
    endforeach()
endfunction()

# fn_deb_packed(PATH STAGING EPOCH): CPack sorts the .deb's entries, but sums its Installed-Size
# from the sizes the file system gives the staged folders: fnrelease.deb makes PATH again with
# dpkg-deb --root-owner-group, its Installed-Size counted as dpkg-gencontrol counts it, every
# entry dated EPOCH, its modes u=rwX,go=rX.
function(fn_deb_packed path staging epoch)
    execute_process(COMMAND ${CPACK_FN_PYTHON} -B -m fnrelease.deb --epoch ${epoch} "${path}"
                    WORKING_DIRECTORY ${CPACK_FN_SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# _fn_deb_keyring_file(VAR VERSION): the keyring package's file, of fn's VERSION.
function(_fn_deb_keyring_file var version)
    fn_version_for(deb_version deb "${version}")
    set(${var} ${fn_repository_keyring}_${deb_version}_all.deb PARENT_SCOPE)
endfunction()

# fn_deb_repository_tools(VAR): what makes apt's repository, each PROGRAM:DEBIAN-PACKAGE.
function(fn_deb_repository_tools var)
    set(${var} dpkg-scanpackages:dpkg-dev apt-ftparchive:apt-utils xz:xz-utils PARENT_SCOPE)
endfunction()

# fn_deb_repository_setup(NAME TEXT URL): fn.sources, apt's entry for the repository at URL.
function(fn_deb_repository_setup name text url)
    set(${name} fn.sources PARENT_SCOPE)
    set(${text} "Types: deb
URIs: ${url}/apt
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/${fn_repository_keyring}.pgp
" PARENT_SCOPE)
endfunction()

# fn_deb_repository_package(FILES SIGNATURES MACHINE FILE): where the pool holds FILE.
function(fn_deb_repository_package files signatures machine file)
    set(${files} ${fn_repository_pool}/fn/${file} PARENT_SCOPE)
    set(${signatures} "" PARENT_SCOPE)
endfunction()

# fn_deb_repository_index(FILES SIGNATURES MACHINES): each machine's index, and the Release that
# lists them, signed.
function(fn_deb_repository_index files signatures machines)
    set(dists ${fn_repository_dists})
    set(list "")
    list(SORT machines)
    foreach(arch IN LISTS machines)
        foreach(suffix IN ITEMS "" .gz .xz)
            list(APPEND list ${dists}/main/binary-${arch}/Packages${suffix})
        endforeach()
    endforeach()
    list(APPEND list ${dists}/Release)
    set(${files} ${list} PARENT_SCOPE)
    set(${signatures} ${dists}/InRelease ${dists}/Release.gpg PARENT_SCOPE)
endfunction()

# fn_deb_repository_keys(FILES VERSION): the keyring package, of a signed release.
function(fn_deb_repository_keys files version)
    _fn_deb_keyring_file(keyring "${version}")
    set(${files} ${fn_repository_pool}/${fn_repository_keyring}/${keyring} PARENT_SCOPE)
endfunction()
