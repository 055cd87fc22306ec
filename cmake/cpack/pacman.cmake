# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The Arch Linux package, run by external.cmake for cpack's External generator: makepkg packs
# what cpack staged into CPACK_FN_PACMAN_FILE, from packaging/PKGBUILD, with the build's own
# makepkg.conf (CPACK_FN_*, from packaging.cmake).
# makepkg writes the folder it ran in into the package's .BUILDINFO, so it runs in one folder
# that is the same for every builder, one package at a time, whoever packs it; it refuses to run
# as root, so root has it run as nobody, in that folder, which nobody owns then.

set(work ${CPACK_FN_MAKEPKG_DIR})
set(package ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_FN_PACMAN_FILE})
if(NOT FN_PACMAN_LOCKED)
    # One package at a time in that folder, whoever packs it: the rest of this script runs again
    # under flock on a folder, which every user can open. (A lock file is no good: in a sticky
    # /tmp the kernel may refuse to open another user's, even to root.)
    find_program(FN_FLOCK flock)
    if(NOT FN_FLOCK)
        message(FATAL_ERROR "Packing for pacman needs flock (Debian: util-linux)")
    endif()
    set(lock ${work}-lock)
    file(MAKE_DIRECTORY ${lock})
    set(given "")
    foreach(var CPACK_FN_FORMAT CPACK_FN_MAKEPKG_DIR CPACK_FN_PACMAN_FILE CPACK_TOPLEVEL_DIRECTORY
                CPACK_TEMPORARY_DIRECTORY CPACK_FN_PKGBUILD CPACK_FN_MAKEPKG CPACK_FN_MAKEPKG_CONF
                CPACK_PACKAGE_CONTACT CPACK_FN_PACMAN_VERSION CPACK_FN_PACKAGE_RELEASE
                CPACK_FN_TITLE CPACK_FN_PACMAN_CHANGELOG)
        list(APPEND given "-D${var}=${${var}}")
    endforeach()
    execute_process(COMMAND ${FN_FLOCK} --timeout 600 --conflict-exit-code 75 ${lock}
                            ${CMAKE_COMMAND} ${given} -DFN_PACMAN_LOCKED=ON
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE failed)
    if(failed EQUAL 75)
        message(FATAL_ERROR "Another packing has held ${lock} for 10 minutes")
    elseif(failed)
        message(FATAL_ERROR "Packing for pacman failed")
    endif()
    set(CPACK_EXTERNAL_BUILT_PACKAGES ${package})
    return()
endif()

# Nothing of the caller's environment, which makepkg would take over its configuration, nor the
# fakeroot the release packs in, whose root is no real one (makepkg has a fakeroot of its own).
set(clean env -i PATH=$ENV{PATH})
execute_process(COMMAND ${clean} id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work})
if(EXISTS ${work})
    message(FATAL_ERROR "${work}, left by another user's makepkg, cannot be removed: remove it "
                        "as root")
endif()
file(MAKE_DIRECTORY ${work}/staged ${work}/out)
# The staged files, as the package holds them: the program's and the package's own, in one tree.
foreach(component program ${CPACK_FN_FORMAT})
    file(COPY "${CPACK_TEMPORARY_DIRECTORY}/${component}/" DESTINATION ${work}/staged)
endforeach()
# Everything makepkg reads is handed over inside that folder: when root has it run as nobody,
# the tree may well be in a folder that nobody cannot enter, such as root's home.
file(COPY_FILE ${CPACK_FN_PKGBUILD} ${work}/PKGBUILD)
file(COPY_FILE ${CPACK_FN_MAKEPKG_CONF} ${work}/makepkg.conf)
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
                        ${CPACK_FN_MAKEPKG} --force --noconfirm --nodeps
                WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "makepkg failed:\n${output}")
endif()
file(COPY_FILE ${work}/out/${CPACK_FN_PACMAN_FILE} ${package})
file(REMOVE_RECURSE ${work})
