# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads targets.txt: fn_targets lists the triplets, and for each, fn_target_<triplet>_kind,
# _compiler, _link, _image, _deb, _rpm, _pacman, _packages (a list) and _runner (a list) hold its
# columns, and _flags (a list) the flags that follow the compiler's name in its column.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt fn_target_rows REGEX "^[^# ]")
set(fn_targets "")
foreach(row IN LISTS fn_target_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(LENGTH row columns)
    if(columns LESS 10)
        message(FATAL_ERROR "cmake/targets.txt: a row has ${columns} columns, not 10 or more: "
                            "${row}")
    endif()
    list(POP_FRONT row triplet kind compiler link image deb rpm pacman packages)
    list(APPEND fn_targets ${triplet})
    foreach(column kind compiler link image deb rpm pacman)
        set(fn_target_${triplet}_${column} ${${column}})
    endforeach()
    string(REPLACE "," ";" fn_target_${triplet}_packages ${packages})
    string(REPLACE "," ";" fn_target_${triplet}_flags ${compiler})
    list(POP_FRONT fn_target_${triplet}_flags fn_target_${triplet}_compiler)
    set(fn_target_${triplet}_runner ${row})
endforeach()
