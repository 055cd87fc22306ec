# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Writes the release's .buildinfo, in `cmake -P` under the release's pinned environment: what
# was built, with the SHA-256 of each artifact the manifest says it describes (described_by:
# buildinfo), and the Debian package and exact version of every tool and library that went in:
# the tools that built each program and the components its link took, as its build recorded
# them, and the TOOLS that packed the release; and, as Built-Using, each source package the build
# made a component of (musl), at the version it was built on.
#   cmake -DMANIFEST=release.json -DPACKS=... -DTOOLS=p,q -P buildinfo.cmake
# The manifest names the .buildinfo and the artifacts, in PACKS, and what made their programs.

cmake_policy(VERSION 3.25)
# Dated by the release alone: without SOURCE_DATE_EPOCH it would take the clock's time.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH dates the .buildinfo, and is not set")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../owner.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../json.cmake)

file(READ "${MANIFEST}" manifest)
string(JSON VERSION GET "${manifest}" version)
fn_manifest_file(OUT "${manifest}" buildinfo)
set(OUT "${PACKS}/${OUT}")

fn_manifest_described(listed "${manifest}" buildinfo)
set(FILES "")
string(REPLACE "," ";" programs "${TOOLS}")
set(packages "")
set(built_using "")
foreach(i IN LISTS listed)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    list(APPEND FILES "${PACKS}/${file}")
    string(JSON built GET "${manifest}" artifacts ${i} programs)
    fn_json_get_objects(built "${built}")
    foreach(program IN LISTS built)
        fn_json_get_list(tools "${program}" tools)
        list(APPEND programs ${tools})
        string(JSON components GET "${program}" components)
        fn_json_get_objects(components "${components}")
        foreach(record IN LISTS components)
            string(JSON package GET "${record}" package)
            string(JSON arch GET "${record}" arch)
            # What the build made of a source package is no installed package.
            if(arch STREQUAL "source")
                string(JSON version GET "${record}" version)
                list(APPEND built_using "${package} (= ${version})")
            else()
                list(APPEND packages "${package}:${arch}")
            endif()
        endforeach()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES programs)
list(REMOVE_DUPLICATES built_using)
list(SORT built_using)
list(JOIN built_using ", " built_using)
if(built_using)
    set(built_using "Built-Using: ${built_using}\n")
endif()
foreach(program IN LISTS programs)
    fn_owner("${program}" owner)
    if(NOT owner)
        message(FATAL_ERROR "${program}, which built the release, is of no Debian package")
    endif()
    list(APPEND packages ${owner})
endforeach()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(lines "")
foreach(package IN LISTS packages)
    execute_process(COMMAND dpkg-query -W -f=\${Package}:\${Architecture}|\${Version} "${package}"
                    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "|" ";" fields "${fields}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    string(REGEX REPLACE ":(all|${arch})$" "" name "${name}") # this machine's, as dpkg names them
    list(APPEND lines " ${name} (= ${version})")
endforeach()
list(REMOVE_DUPLICATES lines)
list(SORT lines)
list(JOIN lines ",\n" depends)

set(sums "")
foreach(path IN LISTS FILES)
    get_filename_component(name "${path}" NAME)
    file(SHA256 "${path}" sum)
    file(SIZE "${path}" size)
    string(APPEND sums "\n ${sum} ${size} ${name}")
endforeach()
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${OUT}" "Format: 1.0
Source: fn
Version: ${VERSION}
Checksums-Sha256:${sums}
Build-Origin: Debian
Build-Architecture: ${arch}
Build-Date: ${date}
Environment:
 LC_ALL=\"C\"
 SOURCE_DATE_EPOCH=\"$ENV{SOURCE_DATE_EPOCH}\"
 TZ=\"UTC\"
 umask=\"022\"
Installed-Build-Depends:
${depends}
${built_using}")
