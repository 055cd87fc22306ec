# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release, for `cmake --workflow --preset dist`: included at configure by CMakeLists.txt with
# FN_DIST; the targets it adds run in the build. Every target of targets.txt is built (in the
# cross workflow's folders, build/cross-<triplet>, so a build already made is reused), each
# artifact of this version is packed, the release's own files (release-files.txt) are written,
# and build/dist receives them, and nothing else. Everything is packed at one time taken from the
# sources, under a fixed umask, time zone and locale, so that the same commit gives the same
# files whoever builds it, where and when.

include(targets)
include(repository-layout)
include(release-files)
include(signing)
include(addresses)
include(${CMAKE_CURRENT_LIST_DIR}/scripts/locked.cmake)
find_package(Git QUIET)

# One release at a time in this folder: the configure under the lock of this release's own
# build (cmake/scripts/locked.cmake) is its own.
if(NOT "$ENV{FN_RELEASE_LOCKED}" STREQUAL PROJECT_BINARY_DIR)
    fn_release_lock(${PROJECT_BINARY_DIR})
endif()

set(dist_dir ${PROJECT_SOURCE_DIR}/build/dist)
set(packs_dir ${PROJECT_BINARY_DIR}/packs) # where the packs are collected, and the rest made
file(MAKE_DIRECTORY ${packs_dir})
fn_version_for(version source) # the release's own files' names, the image's tag

# What a release needs that this machine may lack, as the Debian packages that bring it: those
# the table names for each target (the emulators may be missing: their tests show as skipped),
# fn_dist_lacking_<triplet> those of each.
set(lacking "")
find_program(fn_dist_dpkg-query dpkg-query)
if(fn_dist_dpkg-query)
    set(packages "")
    foreach(target IN LISTS fn_targets)
        list(APPEND packages ${fn_target_${target}_packages})
    endforeach()
    list(FILTER packages EXCLUDE REGEX "^(wine|qemu|wabt)")
    list(REMOVE_DUPLICATES packages)
    execute_process(COMMAND ${fn_dist_dpkg-query} -W -f=\${Package}:\${Architecture}=\${Status}\n
                            ${packages}
                    OUTPUT_VARIABLE installed ERROR_QUIET)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(target IN LISTS fn_targets)
        set(fn_dist_lacking_${target} "")
        foreach(package IN LISTS fn_target_${target}_packages)
            if(NOT package IN_LIST packages)
                continue()
            endif()
            string(REPLACE "+" "\\+" wanted "${package}")
            string(REGEX REPLACE "^([^:]+)$" "\\1:(${native}|all)" wanted "${wanted}")
            if(NOT installed MATCHES "(^|\n)${wanted}=[^\n]* installed")
                list(APPEND fn_dist_lacking_${target} ${package})
            endif()
        endforeach()
    endforeach()
endif()
# A rebuild (cmake/rebuild.cmake) makes the targets it is asked for, or those this machine can,
# into a folder of its own.
if(DEFINED FN_REBUILD_AGAINST)
    set(dist_dir ${PROJECT_SOURCE_DIR}/build/rebuild)
    include(rebuild)
endif()
foreach(target IN LISTS fn_targets)
    list(APPEND lacking ${fn_dist_lacking_${target}})
endforeach()
list(REMOVE_DUPLICATES lacking)
# What packs each format and makes its repository (its module's), and what the release itself
# runs.
fn_format_tools(packers)
set(packed_by "")
# A rebuild needs no git: it names git's package among the tools where this machine has it.
set(git_need "git:git")
if(DEFINED FN_REBUILD_AGAINST)
    find_program(fn_dist_git git)
    if(NOT fn_dist_git)
        set(git_need "")
    endif()
endif()
set(fn_dist_python3 ${FN_PYTHON}) # Debian's, which drives the packers again (fnrelease)
if(NOT FN_PYTHON) # and writes the release's own files: no other python3 on PATH will do
    list(APPEND lacking python3)
endif()
foreach(need ${packers} "dpkg-query:dpkg" ${git_need} "fakeroot:fakeroot" "python3:python3-minimal")
    string(REPLACE ":" ";" need "${need}")
    list(GET need 0 program)
    list(GET need 1 package)
    find_program(fn_dist_${program} ${program})
    if(NOT fn_dist_${program})
        list(APPEND lacking ${package})
    endif()
    list(APPEND packed_by ${fn_dist_${program}})
endforeach()
if(lacking)
    list(JOIN lacking " " lacking)
    message(FATAL_ERROR "A release needs what this machine lacks; on Debian: "
                        "apt-get install ${lacking}")
endif()
# A release is made from a git checkout, whose last commit it is of; a rebuild from the source
# archive, whose commit is fn_rebuild_commit: the writers are given it (--commit), and git is not
# asked.
set(writer_git ${GIT_EXECUTABLE})
if(DEFINED FN_REBUILD_AGAINST)
    set(writer_git "")
else()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git)
    # Compared as real paths: a checkout reached through a link is still one.
    file(REAL_PATH ${PROJECT_SOURCE_DIR} real_source)
    if(NOT not_git)
        file(REAL_PATH "${top}" top)
    endif()
    if(not_git OR NOT top STREQUAL real_source)
        message(FATAL_ERROR "The source release is made from a git checkout of fn (from its "
                            "source archive, it is rebuilt: docs/release.md)")
    endif()
    # The check fnrelease.assemble makes again before the release is put in place.
    execute_process(COMMAND ${FN_PYTHON} -B -m fnrelease.unchanged --git=${GIT_EXECUTABLE}
                            --source=${PROJECT_SOURCE_DIR}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE changed
                    OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(changed)
        message(FATAL_ERROR "${said}")
    elseif(said)
        message(WARNING "${said}")
    endif()
endif()

# The release's time: the date of the changelog's newest entry (version.cmake), unless
# SOURCE_DATE_EPOCH says otherwise; a rebuild's, the one its .buildinfo records.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    set(epoch ${fn_version_epoch})
endif()
if(fn_rebuild_epoch)
    set(epoch ${fn_rebuild_epoch})
endif()
message(STATUS "The release's time: ${epoch}")
fn_changelog_live()

# pinned: the prefix of a command that packs, which pins the release's time, time zone, locale
# and umask, under fakeroot, as the archives record each file's owner: root for any builder.
set(pinned ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=UTC LC_ALL=C
           ${fn_dist_fakeroot} sh -c "umask 022 && exec \"$@\"" pinned)

# The container image is made from the archives of the targets that have an image platform. Its
# source annotation is where the published sources are; fn has no home page yet.
set(FN_SOURCE_URL "https://example.org/fn" CACHE STRING
    "Where the sources are published, for the container image's source annotation")
fn_release_address(FN_SOURCE_URL FN_SOURCE_URL)
# Where build/dist is published, as it is: its repositories' address, in fn.sources and fn.repo.
set(FN_REPO_URL "${FN_SOURCE_URL}/packages" CACHE STRING
    "Where the release's folder is published, which its package repositories are named by")
fn_release_address(FN_REPO_URL FN_REPO_URL)

# The release's manifest (fnrelease/manifest.py) describes each artifact once: what each
# target's build packed, as it recorded it, then the release's own files, which have no target,
# as release-files.txt names them (release-files.txt in the build, below); the image's programs are those of
# the archives it is made of. The writers of the release's own files and its tests read it alone.

# The keys, one or more (while one replaces another), by fingerprint, apart by spaces or commas:
# named in the environment, and kept in the cache, so that a configure without it (as the build
# runs one by itself after a pull) signs with the same keys, or stops where they are gone. An
# unsigned release from a signed folder is asked for: -DFN_SIGNING_KEY= with the variable unset.
if(NOT "$ENV{FN_SIGNING_KEY}" STREQUAL "" AND NOT DEFINED FN_REBUILD_AGAINST)
    set(FN_SIGNING_KEY "$ENV{FN_SIGNING_KEY}" CACHE STRING
        "The keys that sign the release, as FN_SIGNING_KEY named them" FORCE)
endif()
set(FN_SIGNING_KEY "" CACHE STRING "The keys that sign the release, as FN_SIGNING_KEY named them")
set(signing_keys "")
set(sign "")
set(sign_at "")
set(sign_rpm "")
set(sign_tools "")
fn_signing_key_list(named "${FN_SIGNING_KEY}")
if(named AND "$ENV{FN_SIGNING_KEY}" STREQUAL "" AND NOT DEFINED FN_REBUILD_AGAINST)
    message(STATUS "FN_SIGNING_KEY is not set: the keys this folder was configured with sign "
                   "(-DFN_SIGNING_KEY= for an unsigned release)")
endif()
if(named)
    find_program(GPG gpg)
    find_program(RPMSIGN rpmsign)
    if(NOT GPG OR NOT RPMSIGN)
        message(FATAL_ERROR "FN_SIGNING_KEY is set, but gpg or rpmsign is missing; on Debian: "
                            "apt-get install gpg rpm")
    endif()
    set(sign_tools ${GPG} ${RPMSIGN})
    # the .rpm packages' signatures hold the keys to what rpm verifies, where there are any
    set(rpm "")
    foreach(target IN LISTS fn_targets)
        if(NOT fn_target_${target}_rpm STREQUAL "-")
            set(rpm RPM)
        endif()
    endforeach()
    fn_signing_keys(${GPG} "${FN_SIGNING_KEY}" signing_keys signing_time ${epoch} ${rpm})
    list(JOIN signing_keys "," keys) # one argument of a command
    message(STATUS "The release is signed by ${keys}")
    set(sign --gpg=${GPG} --keys=${keys})
    set(sign_at ${sign} --time=${signing_time} --digest=${fn_signing_digest})
    set(sign_rpm -D CPACK_FN_GPG=${GPG} -D CPACK_FN_RPMSIGN=${RPMSIGN}
                 -D CPACK_FN_SIGNING_KEYS=${keys} -D CPACK_FN_SIGNING_TIME=${signing_time})
endif()

# Signed or not, and by which keys, is decided here once: the manifest records it, and the
# release's tests take it from there, never from whether a signature is present.
set(manifest_keys ${signing_keys})
list(TRANSFORM manifest_keys PREPEND --signing-key=)
if(NOT signing_keys)
    message(STATUS "The release is not signed: FN_SIGNING_KEY names no key")
endif()

# The release in build/dist is removed as soon as another is begun, so that one which fails or
# is stopped leaves none to be taken for it: fnrelease/assemble.py puts the next in place whole.
file(REMOVE_RECURSE ${dist_dir})
set(unchanged "")
if(writer_git)
    set(unchanged COMMAND ${FN_PYTHON} -B -m fnrelease.unchanged --git=${GIT_EXECUTABLE}
                  --source=${PROJECT_SOURCE_DIR})
endif()
add_custom_target(dist_begin
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist_dir}
    ${unchanged}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    VERBATIM)
# make lends its jobs only to a command that names $(MAKE): so named, each target's build shares
# the release's jobs instead of building one file at a time.
set(share_jobs "")
if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(share_jobs ${CMAKE_COMMAND} -E env MAKE=$(MAKE))
endif()

# The musl that every musl target is built on, handed to each target's build (musl.cmake).
include(musl-version)
set(steps "")
foreach(target IN LISTS fn_targets)
    set(configure -E env FN_TARGET=${target} ${CMAKE_COMMAND} --preset cross --no-warn-unused-cli
                  -DFN_MUSL_VERSION=${FN_MUSL_VERSION} -DFN_MUSL_SHA256=${FN_MUSL_SHA256})
    set(build ${PROJECT_SOURCE_DIR}/build/cross-${target})
    # Always run: each build knows best whether it is up to date. What it packed, it records.
    add_custom_target(dist_${target}
        COMMAND ${pinned} ${CMAKE_COMMAND} ${configure} --log-level=WARNING
        COMMAND ${pinned} ${share_jobs} ${CMAKE_COMMAND} --build ${build} --target fn fn_provenance
                --config Release
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${packs_dir}/${target}
        COMMAND ${pinned} ${CMAKE_CPACK_COMMAND} --config ${build}/CPackConfig.cmake -C Release
                -B ${packs_dir}/${target} ${sign_rpm}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Building and packing fn for ${target}"
        VERBATIM)
    add_dependencies(dist_${target} dist_begin)
    list(APPEND steps dist_${target})
endforeach()

# The release's own files, the repositories' among them, which cmake/repository-layout.cmake
# names and the table's patterns sort.
fn_repository_files(repository_files repository_signatures ${FN_VERSION} "${signing_keys}")
fn_release_files(own ${version} "${signing_keys}" FILES ${repository_files}
                 SIGNATURES ${repository_signatures})
set(release ${PROJECT_BINARY_DIR}/release.json)
# Handed on as fn_release_files wrote their entries, a line each: the manifest's writer lists
# them as they are.
set(release_files ${PROJECT_BINARY_DIR}/release-files.txt)
list(JOIN own_entries "\n" own_lines)
file(CONFIGURE OUTPUT ${release_files} CONTENT "${own_lines}\n")
# Each target built, with the formats its row names a machine for, in the tables' order.
set(manifest_targets "")
foreach(target IN LISTS fn_targets)
    set(formats "")
    foreach(format IN LISTS fn_formats)
        if(NOT fn_target_${target}_${format} STREQUAL "-")
            list(APPEND formats ${format})
        endif()
    endforeach()
    list(JOIN formats "," formats)
    list(APPEND manifest_targets --target=${target}=${formats})
endforeach()

# What each writer is given beside the manifest, the packs' folder and git, by its name
# (given_<name>), and what runs it (run_<name>): pinned, but for the last step, which signs with
# the user's own gpg and sets each file's mode itself. The .buildinfo names the package of each
# tool that made the release.
find_program(fn_dist_gzip gzip)
find_program(fn_dist_tar tar)
find_program(fn_dist_dpkg-deb dpkg-deb)
set(tools ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${packed_by} ${sign_tools} ${fn_dist_gzip}
          ${fn_dist_tar} ${fn_dist_dpkg-deb})
list(TRANSFORM tools PREPEND --tool=)
set(given_image --work=${packs_dir}/image --name=${fn_package_name} --license=${CPACK_FN_LICENSE}
                --source-url=${FN_SOURCE_URL} "--description=${PROJECT_DESCRIPTION}"
                --tar=${fn_dist_tar} --gzip=${fn_dist_gzip})
# What users install once, naming the repositories' address, the formats' modules write here; the
# keyring package's changelog is dated as fn's newest entry.
set(setup_dir ${PROJECT_BINARY_DIR}/setup)
fn_repository_setup_files(${setup_dir} ${FN_REPO_URL})
set(given_repositories --setup=${setup_dir} ${sign} --license=${PROJECT_SOURCE_DIR}/LICENSE
                       "--contact=${CPACK_PACKAGE_CONTACT}"
                       --changelog-date=${fn_changelog_0_date})
set(given_sbom --license=${CPACK_FN_LICENSE})
set(given_buildinfo ${tools})
set(given_assemble --dir=${dist_dir} --complete=${release} ${sign_at}
                   --source=${PROJECT_SOURCE_DIR})
# A rebuild's source archive is the release's own, which it is made from.
if(DEFINED FN_REBUILD_AGAINST)
    set(given_source --archive=${fn_rebuild_archive})
endif()
set(run_assemble "")
# Each is a writer's, by its file's name: one that names no writer of the table would be lost.
get_cmake_property(variables VARIABLES)
set(names "")
foreach(writer IN LISTS own_all_writers)
    get_filename_component(name ${writer} NAME_WE)
    list(APPEND names ${name})
endforeach()
foreach(variable IN LISTS variables)
    if(variable MATCHES "^(given|run)_(.+)$" AND NOT CMAKE_MATCH_2 IN_LIST names)
        message(FATAL_ERROR "cmake/dist.cmake gives ${variable}, but no writer of "
                            "cmake/release-files.txt is fnrelease/${CMAKE_MATCH_2}.py")
    endif()
endforeach()
# The manifest first, then each writer, in the order the table's "after" column puts them.
set(writes COMMAND ${FN_PYTHON} -B -m fnrelease.manifest --manifest=${release}
                   --packs=${packs_dir} --own=${release_files} --version=${version}
                   ${manifest_keys} ${manifest_targets})
foreach(writer IN LISTS own_writers)
    get_filename_component(name ${writer} NAME_WE)
    if(NOT DEFINED run_${name})
        set(run_${name} ${pinned})
    endif()
    # Each writer is a module of fnrelease/, run from the sources' folder, and takes what it is
    # given as options: given_<name> is its own.
    if(NOT writer MATCHES "^fnrelease/(.+)\\.py$")
        message(FATAL_ERROR "cmake/release-files.txt: ${writer} is no module of fnrelease/")
    endif()
    set(git_option "")
    if(writer_git)
        set(git_option --git=${writer_git})
    endif()
    if(DEFINED FN_REBUILD_AGAINST)
        set(git_option --commit=${fn_rebuild_commit})
    endif()
    list(APPEND writes COMMAND ${run_${name}} ${FN_PYTHON} -B -m fnrelease.${CMAKE_MATCH_1}
                               --manifest=${release} --packs=${packs_dir} ${git_option}
                               ${given_${name}})
endforeach()
add_custom_target(dist_release ${writes}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Writing the release to ${dist_dir}"
    VERBATIM)
add_dependencies(dist_release dist_begin ${steps})
# The release's build, all of it under the lock of this folder.
add_custom_target(dist
    COMMAND ${share_jobs} ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
            -P ${PROJECT_SOURCE_DIR}/cmake/scripts/locked.cmake
    USES_TERMINAL
    VERBATIM)
