# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run by cpack after each generator, before record.cmake: what a format's module does to each file
# that generator made (fn_<module>_packed), from the files it staged, for each format that
# generator packs. The time given is the release's (SOURCE_DATE_EPOCH), or else the changelog's.

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
set(epoch "${CPACK_FN_EPOCH}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
foreach(format IN LISTS fn_formats)
    fn_format(packer ${format} packer)
    fn_format_hook(packed ${format} packed)
    if(packer STREQUAL CPACK_GENERATOR AND packed)
        foreach(path IN LISTS CPACK_PACKAGE_FILES)
            cmake_language(CALL ${packed} "${path}" "${CPACK_TEMPORARY_DIRECTORY}" ${epoch})
        endforeach()
    endif()
endforeach()
