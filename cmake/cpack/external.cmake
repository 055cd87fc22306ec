# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# cpack's External generator runs this once: it runs the script of each format that one packs
# (CPACK_FN_EXTERNAL_FORMATS, from formats.txt), with CPACK_FN_FORMAT naming that format, and
# reports every file they made. Each takes the staged components "program" and its format's.

set(built "")
foreach(CPACK_FN_FORMAT IN LISTS CPACK_FN_EXTERNAL_FORMATS)
    set(CPACK_EXTERNAL_BUILT_PACKAGES "")
    include(${CPACK_FN_PACKER_${CPACK_FN_FORMAT}})
    list(APPEND built ${CPACK_EXTERNAL_BUILT_PACKAGES})
endforeach()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${built})
