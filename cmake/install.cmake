# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What `cmake --install` lays out: the program, its manual and its documents; on Windows and for
# WASI, the program and its documents side by side, as a zip of them unpacks (with the launcher
# that runs the module under Node.js). Included at configure by CMakeLists.txt.

include(GNUInstallDirs)
# The documents' folder is the package's (share/doc/NAME, targets.cmake), not the project's,
# unless the user names one.
if(NOT "$CACHE{CMAKE_INSTALL_DOCDIR}")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${fn_package_name})
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(FN_LIBC MATCHES "^(mingw|wasi)$")
    install(TARGETS fn RUNTIME DESTINATION . COMPONENT program)
    install(FILES README.md LICENSE DESTINATION . COMPONENT docs)
    install(DIRECTORY ${fn_notices}/ DESTINATION . COMPONENT docs)
    if(FN_LIBC STREQUAL "wasi") # what runs the module, with Node.js
        install(FILES packaging/wasi.mjs DESTINATION . COMPONENT program)
    endif()
    return()
endif()
install(TARGETS fn RUNTIME COMPONENT program)
install(FILES fn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
# The licenses of what the link put into fn (third-party/NAME/copyright), where it needs any.
install(DIRECTORY ${fn_notices}/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
