# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run under cmake -P by a test: installs the build, or packs it, and fails unless exactly the
# expected files come out.
#   cmake -DBUILD=... -DWORK=... -DCONFIG=... -DMODE=install -P layout.cmake
#   cmake -DBUILD=... -DWORK=... -DCONFIG=... -DMODE=package -DNAME=fn -DVERSION=... -DRPM=ON|OFF
#         -P layout.cmake
#   cmake -DWORK=... -DMANIFEST=release.json -DMODE=release -P layout.cmake
# What it lays out stays in WORK for the tests that run the program from there.

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake) # fn_package_expect, and paths.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/artifacts.cmake) # fn_packed_files: each file's name
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/repository-layout.cmake) # fn_repository_files

function(expect_tree root)
    fn_glob_escape(glob "${root}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${glob}/*")
    fn_package_expect("${root}" "${found}" ${ARGN})
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_QUIET)
    if(failed)
        string(JOIN " " command ${ARGN})
        message(FATAL_ERROR "failed: ${command}")
    endif()
endfunction()

set(plain bin/fn share/doc/fn/LICENSE share/doc/fn/README.md share/man/man1/fn.1)

if(MODE STREQUAL "release")
    # exactly the manifest's files, each once, of the size and SHA-256 it states, and SHA256SUMS
    # lists every other one; and for each target, the file of each format its row of the table
    # names a machine for, as fn_packed_files names it, and no other
    file(READ "${MANIFEST}" manifest)
    string(JSON count LENGTH "${manifest}" artifacts)
    math(EXPR last "${count} - 1")
    set(described "")
    set(summed "")
    set(packed "")
    foreach(i RANGE ${last})
        string(JSON file GET "${manifest}" artifacts ${i} file)
        list(APPEND described "${file}")
        string(JSON format GET "${manifest}" artifacts ${i} format)
        string(JSON target GET "${manifest}" artifacts ${i} target)
        set(pair "${format}=${file}")
        if(target)
            list(APPEND packed "${target}:${pair}")
        endif()
        if(NOT format STREQUAL "sums" AND NOT file STREQUAL "SHA256SUMS.asc")
            list(APPEND summed "${file}")
        endif()
    endforeach()
    set(named "")
    foreach(target IN LISTS fn_targets)
        fn_packed_files(files "${FN_VERSION}" ${target})
        list(TRANSFORM files PREPEND "${target}:")
        list(APPEND named ${files})
    endforeach()
    set(lacking ${named})
    list(REMOVE_ITEM lacking ${packed})
    set(extra ${packed})
    list(REMOVE_ITEM extra ${named})
    list(LENGTH packed packs)
    list(LENGTH named names)
    if(lacking OR extra OR NOT packs EQUAL names)
        message(FATAL_ERROR "Beside what targets.txt names, the release lacks [${lacking}] and "
                            "has [${extra}] (${packs} packed files for ${names})")
    endif()
    expect_tree("${WORK}" ${described})
    # The repositories, what sets them up and the keys, as their layout names them for a signed
    # release, only make sense with a key: a signed release holds every one, an unsigned one
    # none, nor any folder.
    fn_manifest_signing_keys(keys "${MANIFEST}")
    fn_repository_files(keyed keyed_signatures "${FN_VERSION}" ON)
    set(held "")
    set(lacked "")
    foreach(file IN LISTS keyed keyed_signatures)
        if(EXISTS "${WORK}/${file}")
            list(APPEND held "${file}")
        else()
            list(APPEND lacked "${file}")
        endif()
    endforeach()
    fn_glob_escape(glob "${WORK}")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${WORK}" "${glob}/*")
    set(folders "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${WORK}/${entry}")
            list(APPEND folders "${entry}")
        endif()
    endforeach()
    if(keys AND lacked)
        message(FATAL_ERROR "Signed by [${keys}], the release lacks [${lacked}]")
    elseif(NOT keys AND (held OR folders))
        message(FATAL_ERROR "Unsigned, the release holds [${held}] and the folders "
                            "[${folders}], which only make sense with a key")
    endif()
    set(unique ${described})
    list(REMOVE_DUPLICATES unique)
    if(NOT unique STREQUAL described)
        message(FATAL_ERROR "${MANIFEST} describes a file twice: [${described}]")
    endif()
    # each file of the size and SHA-256 the manifest states
    set(unlike "")
    foreach(i RANGE ${last})
        string(JSON file GET "${manifest}" artifacts ${i} file)
        string(JSON size ERROR_VARIABLE no_size GET "${manifest}" artifacts ${i} size)
        string(JSON sum ERROR_VARIABLE no_sum GET "${manifest}" artifacts ${i} sha256)
        set(actual_size 0)
        set(actual_sum "")
        if(EXISTS "${WORK}/${file}")
            file(SIZE "${WORK}/${file}" actual_size)
            file(SHA256 "${WORK}/${file}" actual_sum)
        endif()
        if(no_size OR no_sum OR NOT size EQUAL actual_size OR NOT sum STREQUAL actual_sum)
            list(APPEND unlike "${file}")
        endif()
    endforeach()
    if(unlike)
        message(FATAL_ERROR "The manifest states another size or SHA-256, or none, for "
                            "[${unlike}]")
    endif()
    file(STRINGS "${WORK}/SHA256SUMS" lines)
    list(TRANSFORM lines REPLACE "^[0-9a-f]+  " "")
    list(SORT lines)
    list(SORT summed)
    if(NOT lines STREQUAL summed)
        message(FATAL_ERROR "SHA256SUMS lists [${lines}], not [${summed}]")
    endif()
    # put in place whole, and readable by all, whatever the umask it was made under
    if(EXISTS "${WORK}.partial")
        message(FATAL_ERROR "${WORK}.partial, a release not put in place, is left beside it")
    endif()
    execute_process(COMMAND find "${WORK}" ( -type f ! -perm 644 ) -o ( -type d ! -perm 755 )
                    OUTPUT_VARIABLE unreadable COMMAND_ERROR_IS_FATAL ANY)
    if(unreadable)
        message(FATAL_ERROR "Not 0644 for a file, 0755 for a folder:\n${unreadable}")
    endif()
    return()
endif()

# and the notices of what the link put into fn, where it needs any
fn_glob_escape(glob "${BUILD}/notices")
file(GLOB_RECURSE notices RELATIVE "${BUILD}/notices" "${glob}/*")
list(TRANSFORM notices PREPEND share/doc/fn/)
list(APPEND plain ${notices})

file(REMOVE_RECURSE "${WORK}")
if(MODE STREQUAL "install")
    run(${CMAKE_COMMAND} --install "${BUILD}" --config "${CONFIG}" --prefix "${WORK}")
    expect_tree("${WORK}" ${plain})
elseif(MODE STREQUAL "package")
    run(${CMAKE_CPACK_COMMAND} --config "${BUILD}/CPackConfig.cmake" -C "${CONFIG}" -B "${WORK}")

    fn_version_for(version source "${VERSION}")
    set(tarball "${NAME}-${version}-Linux")
    file(ARCHIVE_EXTRACT INPUT "${WORK}/${tarball}.tar.gz" DESTINATION "${WORK}/tgz")
    list(TRANSFORM plain PREPEND "${tarball}/")
    expect_tree("${WORK}/tgz" ${plain})

    # The packages this machine's build makes, as fn_packed_files names them.
    fn_packed_files(packed "${VERSION}")
    set(deb "")
    set(rpm "")
    foreach(pair IN LISTS packed)
        string(REGEX REPLACE "=.*" "" format "${pair}")
        string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
        set(${format} "${WORK}/${file}")
    endforeach()
    if(NOT EXISTS "${deb}")
        message(FATAL_ERROR "cpack made no .deb [${deb}], as fn_packed_files names it")
    endif()
    run(dpkg-deb -x "${deb}" "${WORK}/deb")
    expect_tree("${WORK}/deb" usr/bin/fn usr/share/doc/fn/README.md.gz
                usr/share/doc/fn/changelog.gz usr/share/doc/fn/copyright
                usr/share/man/man1/fn.1.gz)
    file(COPY_FILE "${deb}" "${WORK}/fn.deb")

    # The .rpm, where the build packs one (rpmbuild is installed): then it must be there.
    if(RPM AND NOT EXISTS "${rpm}")
        message(FATAL_ERROR "cpack made no .rpm [${rpm}], as fn_packed_files names it")
    elseif(RPM)
        file(ARCHIVE_EXTRACT INPUT "${rpm}" DESTINATION "${WORK}/rpm")
        expect_tree("${WORK}/rpm" usr/bin/fn usr/share/doc/fn/README.md
                    usr/share/licenses/fn/LICENSE usr/share/man/man1/fn.1.gz)
    elseif(rpm AND EXISTS "${rpm}")
        message(FATAL_ERROR "cpack made ${rpm}, which the build does not pack")
    endif()
else()
    message(FATAL_ERROR "MODE is install or package")
endif()
