# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Reads formats.txt and targets.txt, the one reader of either, in whichever process includes it
# (configure, CPack, CTest, and the tests' probes of it), and loads each format's module (cmake/formats/).
# fn_formats lists the formats; fn_format(VAR FORMAT COLUMN) gives one column of a format's row:
# file, packer, check, license or module, tools (a list of PROGRAM:PACKAGE) or native (a list:
# the command that prints this machine's name in that format, "-" for none).
# fn_format_hook(VAR FORMAT HOOK): VAR is the function fn_<module>_<HOOK> of the format's module,
# empty where the module has none, to be called with cmake_language(CALL). A module gives:
#   version(VAR VERSION), version_characters(VAR)   the version as it spells it, what it holds
#   version_order(VAR A B)                          -1, 0 or 1 as its tool orders two versions
#   changelog_entry(VAR ENTRY PACKAGE VERSION ITEMS MAINTAINER RELEASE)   a changelog's entry
#   package(FORMAT FILE MACHINE STATIC MISSING)     at configure: CPack's settings, its installs
#   staged(STAGING), pack(BUILT FORMAT), packed(PATH STAGING EPOCH), lint(VAR),
#   sign(PATH FOLDER RPMSIGN GPG KEYS TIME), unusable_path(VAR)   under cpack
#   repository_setup(NAME TEXT URL), repository_package(FILES SIGNATURES MACHINE FILE),
#   repository_index(FILES SIGNATURES MACHINES), repository_keys(FILES VERSION)
#                                                   its repository's files (repository-layout)
#   repository_tools(VAR)                           what makes it (fnrelease/<module>_repository.py,
#                                                   run by fnrelease.repositories), each
#                                                   PROGRAM:DEBIAN-PACKAGE
# each where it has one; each module's file says what its functions take and give. A module's
# helpers of its own are named _fn_<module>_*: any other fn_<module>_* that is no hook stops it.
# fn_format_tools(VAR [FORMAT...]): the tools that pack each FORMAT (all, without one) and make
# its repository, each PROGRAM:DEBIAN-PACKAGE, once.
# fn_targets lists the triplets, and for each, fn_target_<triplet>_kind, _compiler, _link,
# _image, one _<format> for each format, _packages (a list) and _runner (a list) hold its
# columns, and _flags (a list) the flags that follow the compiler's name in its column.
# fn_host_target() finds this machine's row. A row with too few columns, or that repeats another's
# triplet or a machine's name in a format's column, stops whoever reads it.
# What it reads a row with is named _fn_*, so as not to change a variable of whoever includes it.
# Read once where its variables are seen: every later include, from the modules, the toolchain
# or the tests of a configure, finds what the first one read (CMakeLists.txt's, through
# version.cmake). Not include_guard(GLOBAL): cpack runs each generator's hooks in a scope of
# their own, which would find the guard but none of the variables.
if(fn_tables_read)
    return()
endif()

# The name of fn's packages, in every format: their files, the folders they hold their documents
# in, the fields that name them (formats.txt's {name}, the modules'). The command stays fn.
set(fn_package_name fn)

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

fn_table_rows(fn_format_rows formats.txt 8)
set(fn_formats "")
foreach(_fn_row IN LISTS fn_format_rows)
    separate_arguments(_fn_row UNIX_COMMAND "${_fn_row}")
    list(POP_FRONT _fn_row _fn_format _fn_file _fn_packer _fn_tools _fn_check _fn_license
         _fn_module)
    list(APPEND fn_formats ${_fn_format})
    string(REPLACE "{name}" "${fn_package_name}" _fn_file "${_fn_file}")
    string(REPLACE "{name}" "${fn_package_name}" _fn_license "${_fn_license}")
    string(REPLACE "," ";" _fn_tools ${_fn_tools})
    list(REMOVE_ITEM _fn_tools -)
    set(_fn_native ${_fn_row})
    foreach(_fn_column file packer tools check license module native)
        set_property(GLOBAL PROPERTY fn_format_${_fn_format}_${_fn_column} "${_fn_${_fn_column}}")
    endforeach()
    include(${CMAKE_CURRENT_LIST_DIR}/formats/${_fn_module}.cmake)
endforeach()
# A module's function that is no hook would never be called: a misspelt hook stops here, where
# fn_format_hook would take it for one the module does not have.
set(_fn_hooks version version_characters version_order changelog_entry package staged pack packed
    lint sign unusable_path repository_setup repository_package repository_index repository_keys
    repository_tools)
get_cmake_property(_fn_commands COMMANDS)
foreach(_fn_format IN LISTS fn_formats)
    get_property(_fn_module GLOBAL PROPERTY fn_format_${_fn_format}_module)
    # What makes a repository is installed, and named in the .buildinfo, as the module says.
    if(COMMAND fn_${_fn_module}_repository_package
       AND NOT COMMAND fn_${_fn_module}_repository_tools)
        message(FATAL_ERROR "cmake/formats/${_fn_module}.cmake makes a repository, but does not "
                            "say with what (fn_${_fn_module}_repository_tools)")
    endif()
    foreach(_fn_command IN LISTS _fn_commands)
        string(TOLOWER "${_fn_command}" _fn_command)
        set(_fn_hook -1) # list(FIND), not IN_LIST: scripts that include this may set no policy
        if(_fn_command MATCHES "^fn_${_fn_module}_(.+)$")
            list(FIND _fn_hooks "${CMAKE_MATCH_1}" _fn_hook)
        endif()
        if(_fn_command MATCHES "^fn_${_fn_module}_" AND _fn_hook EQUAL -1)
            message(FATAL_ERROR "cmake/formats/${_fn_module}.cmake: ${_fn_command} is no hook "
                                "(cmake/targets.cmake lists them); a helper of its own is named "
                                "_fn_${_fn_module}_...")
        endif()
    endforeach()
endforeach()

function(fn_format var format column)
    list(FIND fn_formats "${format}" known)
    if(known EQUAL -1)
        message(FATAL_ERROR "${format} is not a format of formats.txt")
    endif()
    get_property(value GLOBAL PROPERTY fn_format_${format}_${column})
    set(${var} "${value}" PARENT_SCOPE)
endfunction()

function(fn_format_hook var format hook)
    fn_format(module ${format} module)
    set(${var} "" PARENT_SCOPE)
    if(COMMAND fn_${module}_${hook})
        set(${var} fn_${module}_${hook} PARENT_SCOPE)
    endif()
endfunction()

list(LENGTH fn_formats _fn_format_count)
math(EXPR _fn_target_columns "7 + ${_fn_format_count}")
fn_table_rows(fn_target_rows targets.txt ${_fn_target_columns})
set(fn_targets "")
foreach(_fn_row IN LISTS fn_target_rows)
    separate_arguments(_fn_row UNIX_COMMAND "${_fn_row}")
    list(POP_FRONT _fn_row _fn_triplet _fn_kind _fn_compiler _fn_link _fn_image)
    list(APPEND fn_targets ${_fn_triplet})
    foreach(_fn_column kind compiler link image)
        set(fn_target_${_fn_triplet}_${_fn_column} ${_fn_${_fn_column}})
    endforeach()
    foreach(_fn_format IN LISTS fn_formats)
        list(POP_FRONT _fn_row fn_target_${_fn_triplet}_${_fn_format})
    endforeach()
    list(POP_FRONT _fn_row _fn_packages)
    string(REPLACE "," ";" fn_target_${_fn_triplet}_packages ${_fn_packages})
    string(REPLACE "," ";" fn_target_${_fn_triplet}_flags ${_fn_compiler})
    list(POP_FRONT fn_target_${_fn_triplet}_flags fn_target_${_fn_triplet}_compiler)
    set(fn_target_${_fn_triplet}_runner ${_fn_row})
endforeach()
# Two rows of one triplet, or of one machine in a format, would each make the other's files: the
# second would overwrite the first's package, and the release list one name twice.
foreach(_fn_column triplet ${fn_formats})
    set(_fn_seen "")
    foreach(_fn_triplet IN LISTS fn_targets)
        set(_fn_name ${_fn_triplet})
        if(NOT _fn_column STREQUAL "triplet")
            set(_fn_name ${fn_target_${_fn_triplet}_${_fn_column}})
        endif()
        list(FIND _fn_seen "${_fn_name}" _fn_at) # not IN_LIST: no policy is set here
        if(NOT _fn_name STREQUAL "-" AND NOT _fn_at EQUAL -1)
            message(FATAL_ERROR "cmake/targets.txt: two rows name the ${_fn_column} ${_fn_name}; "
                                "each file of the release is one row's")
        endif()
        list(APPEND _fn_seen "${_fn_name}")
    endforeach()
endforeach()

# fn_host_target(VAR): VAR is the target whose Debian machine this one is (dpkg
# --print-architecture): the row whose packages the release's tests install here; empty where
# none is.
function(fn_host_target var)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${var} "" PARENT_SCOPE)
    foreach(target IN LISTS fn_targets)
        if(native AND fn_target_${target}_deb STREQUAL native)
            set(${var} ${target} PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

function(fn_format_tools var)
    set(formats ${ARGN})
    if(NOT formats)
        set(formats ${fn_formats})
    endif()
    set(all "")
    foreach(format IN LISTS formats)
        fn_format(tools ${format} tools)
        fn_format_hook(repository_tools ${format} repository_tools)
        if(repository_tools)
            cmake_language(CALL ${repository_tools} more)
            list(APPEND tools ${more})
        endif()
        list(APPEND all ${tools})
    endforeach()
    list(REMOVE_DUPLICATES all)
    set(${var} ${all} PARENT_SCOPE)
endfunction()

set(fn_tables_read ON)
