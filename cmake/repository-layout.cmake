# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's package repositories, what every format's shares: the files users install once
# to use them and every file the repositories hold, named here alone (each format's own by its
# module, fn_<module>_repository_*), for the release's configure (dist.cmake) to list in the
# manifest, where fnrelease/repositories.py (at build) finds where to make each; the tests
# include it too.

include(${CMAKE_CURRENT_LIST_DIR}/artifacts.cmake)

# The keyring's name: its files (.pgp, .asc), its apt package, the package's files. Users'
# systems name it too, in fn.sources' Signed-By and in the commands they installed it with, so
# renaming it is a migration for them, not an edit here.
set(fn_repository_keyring fn-archive-keyring)

# fn_repository_files(FILES SIGNATURES VERSION SIGNED): every file of the repositories, and of
# those the signatures that SIGNED (a boolean) asks for, for the packages of VERSION (as the
# changelog writes it) that the target table names: what users install once, each format's
# packages in the order of the targets, each format's indexes, and the keys.
function(fn_repository_files files_var signatures_var version signed)
    set(files "")
    set(signatures "")
    foreach(format IN LISTS fn_formats)
        fn_format_hook(setup ${format} repository_setup)
        if(setup)
            cmake_language(CALL ${setup} name text "")
            list(APPEND files ${name})
        endif()
        set(machines_${format} "")
    endforeach()
    foreach(target IN LISTS fn_targets)
        fn_packed_files(packed "${version}" ${target})
        foreach(entry IN LISTS packed)
            string(REGEX REPLACE "=.*" "" format "${entry}")
            string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
            fn_format_hook(package ${format} repository_package)
            if(package)
                cmake_language(CALL ${package} more sigs ${fn_target_${target}_${format}} ${file})
                list(APPEND files ${more})
                list(APPEND signatures ${sigs})
                list(APPEND machines_${format} ${fn_target_${target}_${format}})
            endif()
        endforeach()
    endforeach()
    foreach(format IN LISTS fn_formats)
        fn_format_hook(index ${format} repository_index)
        if(index)
            cmake_language(CALL ${index} more sigs "${machines_${format}}")
            list(APPEND files ${more})
            list(APPEND signatures ${sigs})
        endif()
    endforeach()
    if(signed)
        list(APPEND files ${fn_repository_keyring}.pgp ${fn_repository_keyring}.asc)
        foreach(format IN LISTS fn_formats)
            fn_format_hook(keys ${format} repository_keys)
            if(keys)
                cmake_language(CALL ${keys} more "${version}")
                list(APPEND files ${more})
            endif()
        endforeach()
    else()
        set(signatures "")
    endif()
    set(${files_var} "${files}" PARENT_SCOPE)
    set(${signatures_var} "${signatures}" PARENT_SCOPE)
endfunction()

# fn_repository_setup_files(DIR URL): writes in DIR what users install once to use the
# repositories published at URL, each format's module's (repository_setup), which the
# repositories' writer takes as it is.
function(fn_repository_setup_files dir url)
    file(REMOVE_RECURSE "${dir}")
    foreach(format IN LISTS fn_formats)
        fn_format_hook(setup ${format} repository_setup)
        if(setup)
            cmake_language(CALL ${setup} name text "${url}")
            file(WRITE "${dir}/${name}" "${text}")
        endif()
    endforeach()
endfunction()
