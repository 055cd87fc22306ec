# Reads targets.txt: fn_targets lists the triplets, and for each, fn_target_<triplet>_link and
# fn_target_<triplet>_runner hold its columns.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt fn_target_rows REGEX "^[^# ]")
set(fn_targets "")
foreach(row IN LISTS fn_target_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row triplet link)
    list(APPEND fn_targets ${triplet})
    set(fn_target_${triplet}_link ${link})
    set(fn_target_${triplet}_runner ${row})
endforeach()
