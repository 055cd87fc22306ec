# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run by cpack on each package's staged files before it packs them: the folders that the install
# made take the package's modes, since mkdir left them as the builder's umask allowed.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
fn_glob_escape(staging "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${staging}/*")
foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(CHMOD "${path}" PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
endforeach()

# What a format's module does to the staged files before they are packed (fn_<module>_staged),
# for each format that this generator packs.
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
foreach(format IN LISTS fn_formats)
    fn_format(packer ${format} packer)
    fn_format_hook(staged ${format} staged)
    if(packer STREQUAL CPACK_GENERATOR AND staged)
        cmake_language(CALL ${staged} "${staging}")
    endif()
endforeach()
