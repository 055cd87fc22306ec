# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The names of what a build packs, made here alone, from the formats' patterns in formats.txt:
# included at configure and by CPack's and CTest's scripts that name packages.

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)

# The release of a package of a version, in every format that has one: a package changed, fn not.
set(fn_package_release 1)

# fn_packed_files(VAR VERSION [TRIPLET]): VAR lists FORMAT=FILE, what the build for TRIPLET
# packs: a file of each format for which its row names its machine; or without TRIPLET, the
# packages of this machine's own build, of each format whose "native" command names this
# machine. Each file has VERSION as its format spells it (version.cmake).
function(fn_packed_files var version)
    set(triplet "${ARGN}")
    list(FIND fn_targets "${triplet}" known)
    if(triplet AND known EQUAL -1)
        message(FATAL_ERROR "${triplet} is not a target of targets.txt")
    endif()
    set(files "")
    foreach(format IN LISTS fn_formats)
        set(machine -)
        fn_format(native ${format} native)
        if(triplet)
            set(machine ${fn_target_${triplet}_${format}})
        elseif(NOT native STREQUAL "-")
            list(POP_FRONT native program)
            find_program(FN_NATIVE_${format} ${program})
            if(FN_NATIVE_${format})
                execute_process(COMMAND ${FN_NATIVE_${format}} ${native} OUTPUT_VARIABLE machine
                                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endif()
        if(NOT machine STREQUAL "-")
            fn_format(file ${format} file)
            fn_version_for(spelled ${format} ${version})
            string(REPLACE "{version}" "${spelled}" file "${file}")
            string(REPLACE "{release}" "${fn_package_release}" file "${file}")
            string(REPLACE "{machine}" "${machine}" file "${file}")
            list(APPEND files ${format}=${file})
        endif()
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()
