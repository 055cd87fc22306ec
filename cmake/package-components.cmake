# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Read by cpack once for each generator: the components that generator's package is made of.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL program debian)
elseif(CPACK_GENERATOR STREQUAL "External") # makepkg's, for Arch Linux
    set(CPACK_COMPONENTS_ALL program pacman)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr) # staged as the package lays it out
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL program rpm)
endif()

# rpmbuild cannot take a path with a character the shell reads (packaging.cmake), and cpack's
# other generators glob the files they pack from a path with brackets, "*" or "?" as a pattern:
# such a package folder is reached by a link instead.
set(unusable "[][*?]")
if(CPACK_GENERATOR STREQUAL "RPM")
    set(unusable "${CPACK_FN_RPM_UNSAFE}")
endif()
if(CPACK_PACKAGE_DIRECTORY MATCHES "${unusable}" AND NOT CPACK_FN_LINKS_DIR MATCHES "${unusable}")
    string(SHA256 key "${CPACK_PACKAGE_DIRECTORY}")
    string(SUBSTRING ${key} 0 16 key)
    set(link "${CPACK_FN_LINKS_DIR}/fn-cpack-${key}")
    file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${CPACK_PACKAGE_DIRECTORY}" "${link}" SYMBOLIC)
    set(CPACK_PACKAGE_DIRECTORY "${link}")
endif()
