# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The Arch Linux package and pacman's repositories: pacman's module (formats.txt), loaded by
# targets.cmake in whichever process reads the formats. fn_pacman_package runs at configure
# (packaging.cmake); fn_pacman_pack under cpack, for its External generator
# (cpack/external.cmake), which runs fnrelease.makepkg under flock; the repository's functions
# at the release's configure (repository-layout.cmake; fnrelease/pacman_repository.py makes
# them); the version's spelling and the changelog's entries wherever they are asked for.
# makepkg packs in /tmp/<name>-makepkg-<machine>, not in a folder of the build: it records the
# folder it packs in (startdir, builddir) in the package's .BUILDINFO, and a fixed one keeps the
# package the same from every checkout. makepkg records the SHA-256 of the PKGBUILD it reads
# (packaging/PKGBUILD.in, the package's name put in) there too: an edit of it, its comments too,
# changes both Arch packages.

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
# changelog, CHANGELOG.md's; PKGBUILD.in takes the package's name. makepkg refuses root, so root has it run as nobody in a folder of
# /tmp, the same whoever packs (fn_pacman_pack); MISSING gains what keeps that from working.
function(fn_pacman_package format file machine static missing)
    fn_package_documents(${format})
    set(work /tmp/${CPACK_PACKAGE_NAME}-makepkg-${machine})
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
    set(name ${CPACK_PACKAGE_NAME}) # for PKGBUILD.in
    set(pkgbuild ${PROJECT_BINARY_DIR}/pacman/PKGBUILD)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/PKGBUILD.in ${pkgbuild} @ONLY)
    set(changelog ${PROJECT_BINARY_DIR}/pacman/changelog)
    fn_changelog_file(${format} ${changelog} "${CPACK_PACKAGE_CONTACT}" ${fn_package_release})
    find_program(FN_TOOL_makepkg makepkg)
    fn_version_for(version pacman)
    # What fnrelease.makepkg is given, from here, where it is known. The file and the version
    # each a setting of its own, as the test of an upgrade packs this build again as an older
    # version by rewriting the settings that hold the version but no path (old-release).
    set(CPACK_FN_PACMAN_FILE ${file} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_VERSION ${version} PARENT_SCOPE)
    set(CPACK_FN_PACMAN_ARGS --pkgbuild=${pkgbuild} --conf=${conf} --changelog=${changelog}
        --makepkg=${FN_TOOL_makepkg} --name=${CPACK_PACKAGE_NAME}
        "--packager=${CPACK_PACKAGE_CONTACT}" --release=${fn_package_release}
        "--summary=${fn_package_title}" PARENT_SCOPE)
endfunction()

# fn_pacman_pack(BUILT FORMAT): under cpack's External generator, makepkg packs what cpack
# staged of the components "program" and FORMAT (fnrelease.makepkg, with what configure gave it);
# BUILT lists the file it made. makepkg writes the folder it ran in into the package's
# .BUILDINFO, so it runs in one folder that is the same for every builder, one package at a time,
# whoever packs it: under flock on a folder, which every user can open. (A lock file is no good:
# in a sticky /tmp the kernel may refuse to open another user's, even to root.)
function(fn_pacman_pack built format)
    find_program(FN_FLOCK flock)
    if(NOT FN_FLOCK)
        message(FATAL_ERROR "Packing for pacman needs flock (Debian: util-linux)")
    endif()
    set(lock ${CPACK_FN_PACMAN_DIR}-lock)
    file(MAKE_DIRECTORY ${lock})
    execute_process(COMMAND ${FN_FLOCK} --timeout 600 --conflict-exit-code 75 ${lock}
                            ${CPACK_FN_PYTHON} -B -m fnrelease.makepkg
                            --work=${CPACK_FN_PACMAN_DIR} --file=${CPACK_FN_PACMAN_FILE}
                            --version=${CPACK_FN_PACMAN_VERSION}
                            "--staged=${CPACK_TEMPORARY_DIRECTORY}" --format=${format}
                            "--out=${CPACK_TOPLEVEL_DIRECTORY}" ${CPACK_FN_PACMAN_ARGS}
                    WORKING_DIRECTORY "${CPACK_FN_SOURCE_DIR}" RESULT_VARIABLE failed)
    if(failed EQUAL 75)
        message(FATAL_ERROR "Another packing has held ${lock} for 10 minutes")
    elseif(failed)
        message(FATAL_ERROR "Packing for pacman failed")
    endif()
    set(${built} ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_FN_PACMAN_FILE} PARENT_SCOPE)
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
