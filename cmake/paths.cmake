# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Paths as literal text, for the tools that read them otherwise: a checkout may well be under
# "Backup [2026]" or "cost $5".
# Included wherever a path is handed on: at configure, by CPack's scripts and by the tests'
# registration.

# fn_glob_escape(OUT PATH): a folder's path as the start of a glob that matches it as it is,
# not its brackets as a set.
function(fn_glob_escape out path)
    string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${path}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# fn_temp_dir(OUT): the folder for temporary files, TMPDIR's or /tmp.
function(fn_temp_dir out)
    set(dir "$ENV{TMPDIR}")
    if(NOT dir)
        set(dir /tmp)
    endif()
    set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# A character that the shell, make's rules or rpm's macros would read in a path given unquoted.
set(fn_unsafe_for_shell "[^-+,./0-9=@A-Z^_a-z~]")

# fn_safe_path(OUT PATH UNSAFE): PATH, a file or a folder, or, where it holds a character that
# UNSAFE matches, a link to it in the temporary folder, named for PATH, unless that folder's
# path holds one too: OUT is empty then. The link is remade at each call; where that folder is
# cleared, a build that names the link configures again, and so makes it anew.
function(fn_safe_path out path unsafe)
    if(NOT path MATCHES "${unsafe}")
        set(${out} "${path}" PARENT_SCOPE)
        return()
    endif()
    fn_temp_dir(tmp)
    set(${out} "" PARENT_SCOPE)
    if(tmp MATCHES "${unsafe}")
        return()
    endif()
    fn_link_in("${tmp}" link "${path}")
    set(${out} "${link}" PARENT_SCOPE)
endfunction()

# fn_open_path(OUT PATH): a link to PATH in /tmp, named as fn_safe_path names its links: a path
# that is the same in a Debian root bind-mounting PATH there (piuparts' --bindmount keeps the
# host's path), and that the root's users, apt's _apt among them, can enter, through no folder
# but /tmp, which is everyone's there as here; whatever folder PATH is in (root's home, 0700 in
# the root too, or one of odd characters).
function(fn_open_path out path)
    fn_link_in(/tmp link "${path}")
    set(${out} "${link}" PARENT_SCOPE)
endfunction()

# fn_link_in(FOLDER OUT PATH): OUT is FOLDER/fn-link-KEY, made a link to PATH, KEY named for PATH.
function(fn_link_in folder out path)
    file(MAKE_DIRECTORY "${folder}")
    string(SHA256 key "${path}")
    string(SUBSTRING ${key} 0 16 key)
    set(link "${folder}/fn-link-${key}")
    # Made aside and renamed over: two builds at once may make the same link.
    string(RANDOM LENGTH 8 aside)
    file(CREATE_LINK "${path}" "${link}.${aside}" SYMBOLIC)
    file(RENAME "${link}.${aside}" "${link}")
    get_property(role GLOBAL PROPERTY CMAKE_ROLE)
    if(role STREQUAL "PROJECT")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${link}")
    endif()
    set(${out} "${link}" PARENT_SCOPE)
endfunction()
