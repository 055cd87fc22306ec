# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run by cpack's External generator, once: each format it packs (the components of
# CPACK_FN_COMPONENTS_External but the program's, packaging.cmake) is made by its module's
# fn_<module>_pack(BUILT FORMAT) from the staged components "program" and its own; every file
# they made is reported.

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)

set(built "")
foreach(format IN LISTS CPACK_FN_COMPONENTS_External)
    if(format STREQUAL "program")
        continue()
    endif()
    fn_format_hook(pack ${format} pack)
    cmake_language(CALL ${pack} made ${format})
    list(APPEND built ${made})
endforeach()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${built})
