# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads formats.txt and targets.txt, the one reader of either.
# fn_formats lists the formats, and for each, fn_format_<format>_file, _packer, _check, _license
# hold its columns, _tools (a list) its PROGRAM:PACKAGE pairs and _here (a list) its command.
# fn_targets lists the triplets, and for each, fn_target_<triplet>_kind, _compiler, _link,
# _image, one _<format> for each format, _packages (a list) and _runner (a list) hold its
# columns, and _flags (a list) the flags that follow the compiler's name in its column.
# A row with too few columns stops whoever reads it.

function(fn_table_rows var table columns)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${table} rows REGEX "^[^# ]")
    set(checked "")
    foreach(row IN LISTS rows)
        separate_arguments(fields UNIX_COMMAND "${row}")
        list(LENGTH fields count)
        if(count LESS columns)
            message(FATAL_ERROR "cmake/${table}: a row has ${count} columns, not ${columns} or "
                                "more: ${row}")
        endif()
        string(REPLACE ";" "\\;" row "${row}")
        list(APPEND checked "${row}")
    endforeach()
    set(${var} "${checked}" PARENT_SCOPE)
endfunction()

fn_table_rows(fn_format_rows formats.txt 7)
set(fn_formats "")
foreach(row IN LISTS fn_format_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row format file packer tools check license)
    list(APPEND fn_formats ${format})
    foreach(column file packer check license)
        set(fn_format_${format}_${column} ${${column}})
    endforeach()
    string(REPLACE "," ";" fn_format_${format}_tools ${tools})
    list(REMOVE_ITEM fn_format_${format}_tools -)
    set(fn_format_${format}_here ${row})
endforeach()

list(LENGTH fn_formats format_count)
math(EXPR target_columns "7 + ${format_count}")
fn_table_rows(fn_target_rows targets.txt ${target_columns})
set(fn_targets "")
foreach(row IN LISTS fn_target_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row triplet kind compiler link image)
    list(APPEND fn_targets ${triplet})
    foreach(column kind compiler link image)
        set(fn_target_${triplet}_${column} ${${column}})
    endforeach()
    foreach(format IN LISTS fn_formats)
        list(POP_FRONT row fn_target_${triplet}_${format})
    endforeach()
    list(POP_FRONT row packages)
    string(REPLACE "," ";" fn_target_${triplet}_packages ${packages})
    string(REPLACE "," ";" fn_target_${triplet}_flags ${compiler})
    list(POP_FRONT fn_target_${triplet}_flags fn_target_${triplet}_compiler)
    set(fn_target_${triplet}_runner ${row})
endforeach()
