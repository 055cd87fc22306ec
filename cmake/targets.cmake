# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads targets.txt: fn_targets lists the triplets, and for each, fn_target_<triplet>_kind,
# _compiler, _link, _image, _deb, _rpm, _pacman, _packages (a list) and _runner (a list) hold its
# columns.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt fn_target_rows REGEX "^[^# ]")
set(fn_targets "")
foreach(row IN LISTS fn_target_rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row triplet kind compiler link image deb rpm pacman packages)
    list(APPEND fn_targets ${triplet})
    foreach(column kind compiler link image deb rpm pacman)
        set(fn_target_${triplet}_${column} ${${column}})
    endforeach()
    string(REPLACE "," ";" fn_target_${triplet}_packages ${packages})
    set(fn_target_${triplet}_runner ${row})
endforeach()

# fn_target_packages(TRIPLET VERSION VAR): VAR lists the packages a Linux target's build packs
# beside its archive, and VAR_deb, VAR_rpm and VAR_pacman name each (empty where none): a .deb
# wherever Debian names the machine; an .rpm and an Arch Linux package of a static program only
# (a dynamic one would need the glibc it was linked with), where RPM and pacman name it.
function(fn_target_packages triplet version var)
    set(deb "")
    set(rpm "")
    set(pacman "")
    if(fn_target_${triplet}_kind MATCHES "^(glibc|musl)$")
        set(static OFF)
        if(fn_target_${triplet}_link MATCHES "^static")
            set(static ON)
        endif()
        if(NOT fn_target_${triplet}_deb STREQUAL "-")
            set(deb fn_${version}_${fn_target_${triplet}_deb}.deb)
        endif()
        if(static AND NOT fn_target_${triplet}_rpm STREQUAL "-")
            set(rpm fn-${version}-1.${fn_target_${triplet}_rpm}.rpm)
        endif()
        if(static AND NOT fn_target_${triplet}_pacman STREQUAL "-")
            set(pacman fn-${version}-1-${fn_target_${triplet}_pacman}.pkg.tar.zst)
        endif()
    endif()
    set(${var} ${deb} ${rpm} ${pacman} PARENT_SCOPE)
    foreach(kind deb rpm pacman)
        set(${var}_${kind} "${${kind}}" PARENT_SCOPE)
    endforeach()
endfunction()
