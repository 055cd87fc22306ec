# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run by cpack on each package's staged files before it packs them: the folders that the install
# made take the package's modes, since mkdir left them as the builder's umask allowed.
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
fn_glob_escape(staging "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${staging}/*")
foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(CHMOD "${path}" PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
endforeach()

# dpkg-shlibdeps, run by cpack in the folder it packs (one a package: for fn, all components in
# one), reads debian/shlibs.local there before any package's shlibs; cpack removes that folder
# before it packs.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_FN_SHLIBS_LOCAL)
    file(GLOB packages LIST_DIRECTORIES true "${staging}/*")
    foreach(package IN LISTS packages)
        file(MAKE_DIRECTORY "${package}/debian")
        file(COPY_FILE "${CPACK_FN_SHLIBS_LOCAL}" "${package}/debian/shlibs.local")
    endforeach()
endif()
