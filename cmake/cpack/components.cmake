# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Read by cpack once for each generator: the components that generator's packages are made of,
# the program's and those of the formats it packs (packaging.cmake). The External generator's
# scripts take what it stages laid out as their packages have it.
if(DEFINED CPACK_FN_COMPONENTS_${CPACK_GENERATOR})
    set(CPACK_COMPONENTS_ALL ${CPACK_FN_COMPONENTS_${CPACK_GENERATOR}})
endif()
if(CPACK_GENERATOR STREQUAL "External")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

# cpack's generators glob the files they pack from a path with brackets, "*" or "?" as a
# pattern, and a format's packer may refuse more (fn_<module>_unusable_path, as rpmbuild does):
# such a package folder is reached by a link instead.
include(${CMAKE_CURRENT_LIST_DIR}/../paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
set(unusable "[][*?]")
foreach(format IN LISTS fn_formats)
    fn_format(packer ${format} packer)
    fn_format_hook(unusable_of ${format} unusable_path)
    if(packer STREQUAL CPACK_GENERATOR AND unusable_of)
        cmake_language(CALL ${unusable_of} unusable)
    endif()
endforeach()
set(ENV{TMPDIR} "${CPACK_FN_TEMP_DIR}") # the one configure judged the packages by
file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
fn_safe_path(reached "${CPACK_PACKAGE_DIRECTORY}" "${unusable}")
if(reached)
    set(CPACK_PACKAGE_DIRECTORY "${reached}")
endif()
