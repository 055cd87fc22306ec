# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads targets.txt: fn_targets lists the triplets, and for each, fn_target_<triplet>_compiler,
# _link, _image, _packages (a list) and _runner hold its columns.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt fn_target_rows REGEX "^[^# ]")
set(fn_targets "")
foreach(row IN LISTS fn_target_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row triplet compiler link image packages)
    set(fn_target_${triplet}_image ${image})
    list(APPEND fn_targets ${triplet})
    set(fn_target_${triplet}_compiler ${compiler})
    string(REPLACE "," ";" fn_target_${triplet}_packages ${packages})
    set(fn_target_${triplet}_link ${link})
    set(fn_target_${triplet}_runner ${row})
endforeach()
