# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The Arch Linux package and pacman's repositories: pacman's module (formats.txt), loaded by
# targets.cmake in whichever process reads the formats. fn_pacman_package runs at configure
# (packaging.cmake); fn_pacman_pack under cpack, for its External generator
# (cpack/external.cmake), and this file itself under cmake -P, run by it under flock; the
# repository's functions at the release's configure (repository-layout.cmake;
# fnrelease/pacman_repository.py makes them); the version's spelling and the changelog's entries
# wherever they are asked for.
# makepkg packs in /tmp/fn-makepkg-<machine>, not in a folder of the build: it records the folder
# it packs in (startdir, builddir) in the package's .BUILDINFO, and a fixed one keeps the package
# the same from every checkout. makepkg records packaging/PKGBUILD's SHA-256 there too: an edit
# of it, its comments too, changes both Arch packages.

# fn_pacman_version(VAR VERSION): vercmp takes "~" for a separator, as it does ".", and so
# 1.1.0~rc1 > 1.1.0; a letter after the release's last number sorts before its end:
# 1.1.0rc1 < 1.1.0.
function(fn_pacman_version var version)
    string(REPLACE "~" "" version "${version}")
    set(${var} "${version}" PARENT_SCOPE)
endfunction()

# fn_pacman_version_characters(VAR): what a pacman version may hold (no "-"), as a regular
# expression.
function(fn_pacman_version_characters var)
    set(${var} "^[0-9][A-Za-z0-9.+]*$" PARENT_SCOPE)
endfunction()

# fn_pacman_version_order(VAR A B): VAR is -1, 0 or 1 as pacman's vercmp orders A and B, or
# "needs ..." where vercmp is missing (the tests ask it).
function(fn_pacman_version_order var a b)
    find_program(FN_VERCMP vercmp)
    set(order "needs vercmp (Debian: pacman-package-manager)")
    if(FN_VERCMP)
        execute_process(COMMAND ${FN_VERCMP} "${a}" "${b}" OUTPUT_VARIABLE order
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(${var} "${order}" PARENT_SCOPE)
endfunction()

# fn_pacman_changelog_entry(VAR ENTRY PACKAGE VERSION ITEMS MAINTAINER RELEASE): an entry as
# pacman -Qc shows it, as it is.
function(fn_pacman_changelog_entry var entry package version items maintainer release)
    set(${var} "${version} (${fn_changelog_${entry}_date})\n${items}" PARENT_SCOPE)
endfunction()

# fn_pacman_package(FORMAT FILE MACHINE STATIC MISSING): what makepkg needs to pack FILE for
# MACHINE, its CARCH, from packaging/PKGBUILD, with a makepkg.conf of the build's own, and its
# changelog, CHANGELOG.md's. makepkg refuses root, so root has it run as nobody in a folder of
# /tmp, the same whoever packs (fn_pacman_pack); MISSING gains what keeps that from working.
function(fn_pacman_package format file machine static missing)
    fn_package_documents(${format})
    set(work /tmp/fn-makepkg-${machine})
    set(CPACK_FN_PACMAN_DIR ${work} PARENT_SCOPE)
    if("${${missing}}" STREQUAL "")
        execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(lacks "")
        if(uid STREQUAL "0")
            get_filename_component(parent ${work} DIRECTORY)
            execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups
                                    test -x ${parent}
                            RESULT_VARIABLE lacks OUTPUT_QUIET ERROR_QUIET)
        endif()
        if(lacks)
            message(STATUS "Root has makepkg run as user 65534 in ${parent}, which that user "
                           "cannot enter (chmod 1777 ${parent}), or setpriv is missing: cpack "
                           "makes no Arch Linux package")
            set(${missing} "setpriv (Debian: util-linux) and a /tmp that user 65534 can enter"
                PARENT_SCOPE)
            return()
        endif()
    else()
        return()
    endif()
    set(pacman_arch ${machine}) # for makepkg.conf.in
    set(conf ${PROJECT_BINARY_DIR}/pacman/makepkg.conf)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/makepkg.conf.in ${conf} @ONLY)
    set(changelog ${PROJECT_BINARY_DIR}/pacman/changelog)
    fn_changelog_file(${format} ${changelog} "${CPACK_PACKAGE_CONTACT}" ${CPACK_FN_PACKAGE_RELEASE})
    find_program(FN_TOOL_makepkg makepkg)
    fn_version_for(version pacman)
    set(CPACK_FN_PACMAN_PKGBUILD ${PROJECT_SOURCE_DIR}/packaging/PKGBUILD PARENT_SCOPE)
    set(CPACK_FN_PACMAN_MAKEPKG ${FN_TOOL_makepkg} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_CONF ${conf} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_FILE ${file} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_VERSION ${version} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_CHANGELOG ${changelog} PARENT_SCOPE)
endfunction()

# fn_pacman_pack(BUILT FORMAT): under cpack's External generator, makepkg packs what cpack
# staged of the components "program" and FORMAT; BUILT lists the file it made. makepkg writes
# the folder it ran in into the package's .BUILDINFO, so it runs in one folder that is the same
# for every builder, one package at a time, whoever packs it: this file runs again under flock on
# a folder, which every user can open. (A lock file is no good: in a sticky /tmp the kernel may
# refuse to open another user's, even to root.)
function(fn_pacman_pack built format)
    find_program(FN_FLOCK flock)
    if(NOT FN_FLOCK)
        message(FATAL_ERROR "Packing for pacman needs flock (Debian: util-linux)")
    endif()
    set(lock ${CPACK_FN_PACMAN_DIR}-lock)
    file(MAKE_DIRECTORY ${lock})
    set(given -DFORMAT=${format})
    foreach(var CPACK_FN_PACMAN_DIR CPACK_FN_PACMAN_FILE CPACK_TOPLEVEL_DIRECTORY
                CPACK_TEMPORARY_DIRECTORY CPACK_FN_PACMAN_PKGBUILD CPACK_FN_PACMAN_MAKEPKG
                CPACK_FN_PACMAN_CONF CPACK_PACKAGE_CONTACT CPACK_FN_PACMAN_VERSION
                CPACK_FN_PACKAGE_RELEASE CPACK_FN_TITLE CPACK_FN_PACMAN_CHANGELOG)
        list(APPEND given "-D${var}=${${var}}")
    endforeach()
    execute_process(COMMAND ${FN_FLOCK} --timeout 600 --conflict-exit-code 75 ${lock}
                            ${CMAKE_COMMAND} ${given} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                    RESULT_VARIABLE failed)
    if(failed EQUAL 75)
        message(FATAL_ERROR "Another packing has held ${lock} for 10 minutes")
    elseif(failed)
        message(FATAL_ERROR "Packing for pacman failed")
    endif()
    set(${built} ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_FN_PACMAN_FILE} PARENT_SCOPE)
endfunction()

# Under flock: makepkg in that folder. Nothing of the caller's environment, which makepkg would
# take over its configuration, nor the fakeroot the release packs in, whose root is no real one
# (makepkg has a fakeroot of its own); root has it run as nobody, in that folder, which nobody
# owns then.
function(_fn_pacman_pack_locked format)
    set(work ${CPACK_FN_PACMAN_DIR})
    set(clean env -i PATH=$ENV{PATH})
    execute_process(COMMAND ${clean} id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE_RECURSE ${work})
    if(EXISTS ${work})
        message(FATAL_ERROR "${work}, left by another user's makepkg, cannot be removed: remove "
                            "it as root")
    endif()
    file(MAKE_DIRECTORY ${work}/staged ${work}/out)
    # The staged files, as the package holds them: the program's and the package's own, in one
    # tree.
    foreach(component program ${format})
        file(COPY "${CPACK_TEMPORARY_DIRECTORY}/${component}/" DESTINATION ${work}/staged)
    endforeach()
    # Everything makepkg reads is handed over inside that folder: when root has it run as nobody,
    # the tree may well be in a folder that nobody cannot enter, such as root's home.
    file(COPY_FILE ${CPACK_FN_PACMAN_PKGBUILD} ${work}/PKGBUILD)
    file(COPY_FILE ${CPACK_FN_PACMAN_CONF} ${work}/makepkg.conf)
    file(COPY_FILE ${CPACK_FN_PACMAN_CHANGELOG} ${work}/fn.changelog)

    set(as_builder "")
    if(uid STREQUAL "0")
        execute_process(COMMAND ${clean} chown -R 65534:65534 ${work} COMMAND_ERROR_IS_FATAL ANY)
        set(as_builder setpriv --reuid=65534 --regid=65534 --clear-groups)
    endif()
    # What pacman has installed here is no part of what fn is made of: .BUILDINFO lists none,
    # wherever it is made.
    set(environment HOME=${work} LC_ALL=C TZ=UTC
        MAKEPKG_CONF=${work}/makepkg.conf PKGDEST=${work}/out SRCDEST=${work}
        BUILDDIR=${work}/build "PACKAGER=${CPACK_PACKAGE_CONTACT}"
        FN_VERSION=${CPACK_FN_PACMAN_VERSION} FN_RELEASE=${CPACK_FN_PACKAGE_RELEASE}
        "FN_SUMMARY=${CPACK_FN_TITLE}" FN_STAGED=${work}/staged PACMAN=true)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        list(APPEND environment SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH})
    endif()
    execute_process(COMMAND ${clean} ${as_builder} env ${environment}
                            sh -c "umask 022 && exec \"$@\"" makepkg
                            ${CPACK_FN_PACMAN_MAKEPKG} --force --noconfirm --nodeps
                    WORKING_DIRECTORY ${work}
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "makepkg failed:\n${output}")
    endif()
    file(COPY_FILE ${work}/out/${CPACK_FN_PACMAN_FILE}
         ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_FN_PACMAN_FILE})
    file(REMOVE_RECURSE ${work})
endfunction()

# fn_pacman_repository_tools(VAR): what makes the repositories, each PROGRAM:DEBIAN-PACKAGE.
function(fn_pacman_repository_tools var)
    set(${var} repo-add:pacman-package-manager PARENT_SCOPE)
endfunction()

# fn_pacman_repository_package(FILES SIGNATURES MACHINE FILE): a repository for each machine,
# "fn": the package and the databases, each signed.
function(fn_pacman_repository_package files signatures machine file)
    set(dir arch/${machine})
    set(${files} ${dir}/${file} ${dir}/fn.db ${dir}/fn.files PARENT_SCOPE)
    set(${signatures} ${dir}/${file}.sig ${dir}/fn.db.sig ${dir}/fn.files.sig PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED FORMAT)
    _fn_pacman_pack_locked(${FORMAT})
endif()
