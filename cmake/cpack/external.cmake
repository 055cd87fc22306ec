# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# cpack's External generator runs this once: it runs the script of each format that one packs
# (CPACK_FN_EXTERNAL_FORMATS, from formats.txt), with CPACK_FN_FORMAT naming that format, and
# reports every file they made. Each takes the staged components "program" and its format's.

# pack(FORMAT VAR): VAR lists what FORMAT's script made; what else it sets stays in here.
function(pack CPACK_FN_FORMAT var)
    set(CPACK_EXTERNAL_BUILT_PACKAGES "")
    include(${CPACK_FN_PACKER_${CPACK_FN_FORMAT}})
    set(${var} ${CPACK_EXTERNAL_BUILT_PACKAGES} PARENT_SCOPE)
endfunction()

set(built "")
foreach(format IN LISTS CPACK_FN_EXTERNAL_FORMATS)
    pack(${format} made)
    list(APPEND built ${made})
endforeach()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${built})
