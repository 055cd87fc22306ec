# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's last step, fnrelease/assemble.py, made to fail as a maintainer's run does,
# and each time leaving no release in place, nor the one before it: only one made whole. Run by
# ctest (release_assembly_MODE), on the files of the release's build. Its sums are the manifest's
# file of format sums (SHA256SUMS).
#   MODE=interrupted  SIGINT to its process group at later and later points, until one run ends
#                     first: each run leaves no DIR or a whole one, readable by all though made
#                     under umask 077
#   MODE=full         on a file system that holds every file of it but its sums
#   MODE=edited       from a clone of SOURCE with README.md edited, unless FN_DIST_ALLOW_CHANGES
#   cmake -DMODE=... -DPYTHON=python3 -DMANIFEST=release.json -DPACKS=... -DWORK=...
#         [-DSOURCE=... -DGIT=...] -P assemble.cmake

cmake_policy(VERSION 3.25)

# ${assemble} --dir=... [--...] ${script}, in the sources' folder: env execs it, so that the
# signal reaches it and timeout waits for it (under cmake -E chdir, it would outlive cmake).
set(assemble env -C ${CMAKE_CURRENT_LIST_DIR}/.. ${PYTHON} -B
             -m fnrelease.assemble --manifest=${MANIFEST} --packs=${PACKS} --unsigned)
set(script "")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(dir "${WORK}/dist")
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)
file(READ "${MANIFEST}" manifest)
fn_manifest_file(sums "${manifest}" sums)

# A release of an earlier run, which a failed one must not leave to be taken for its own.
function(earlier)
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/${sums}" "")
endfunction()
function(expect_none what)
    if(EXISTS "${dir}")
        message(FATAL_ERROR "${what}, yet ${dir} is there")
    endif()
endfunction()
function(expect_whole what)
    execute_process(COMMAND sha256sum -c --strict --quiet ${sums} WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE bad)
    if(bad)
        message(FATAL_ERROR "${what}, yet ${dir} is not a whole release")
    endif()
endfunction()

if(MODE STREQUAL "interrupted")
    find_program(TIMEOUT timeout)
    if(NOT TIMEOUT)
        message("skipped: needs timeout (Debian: coreutils)")
        return()
    endif()
    set(stopped 0)
    # Each millisecond at first, then further apart, however long a run takes.
    set(ms 0)
    while(ms LESS 600000)
        math(EXPR ms "${ms} + ${ms} / 8 + 1")
        # timeout signals the process group it starts the command in
        math(EXPR whole "${ms} / 1000")
        math(EXPR part "${ms} % 1000")
        string(PREPEND part "00")
        string(REGEX MATCH "...$" part "${part}")
        execute_process(COMMAND ${TIMEOUT} -s INT ${whole}.${part} sh -c "umask 077 && exec \"$@\""
                                - ${assemble} --dir=${dir} ${script}
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        # Stopped just after it put the release in place, a run leaves it whole.
        if(EXISTS "${dir}")
            expect_whole("Stopped after ${ms} ms (status ${status})")
        endif()
        if(status EQUAL 0)
            break()
        elseif(NOT EXISTS "${dir}")
            math(EXPR stopped "${stopped} + 1")
        endif()
    endwhile()
    if(stopped EQUAL 0 OR NOT status EQUAL 0)
        message(FATAL_ERROR "No run was both stopped and left to end: ${stopped} stopped")
    endif()
    execute_process(COMMAND find "${dir}" ( -type f ! -perm 644 ) -o ( -type d ! -perm 755 )
                    OUTPUT_VARIABLE unreadable COMMAND_ERROR_IS_FATAL ANY)
    if(unreadable)
        message(FATAL_ERROR "Made under umask 077, not 0644 for a file, 0755 for a folder:\n"
                            "${unreadable}")
    endif()
    message(STATUS "${stopped} runs stopped at later and later points left no release")
elseif(MODE STREQUAL "full")
    # The space each file takes on tmpfs, in whole pages.
    fn_manifest_artifacts(files "${manifest}")
    set(size 0)
    foreach(i IN LISTS files)
        string(JSON file GET "${manifest}" artifacts ${i} file)
        if(EXISTS "${PACKS}/${file}")
            file(SIZE "${PACKS}/${file}" bytes)
            math(EXPR size "${size} + (${bytes} + 4095) / 4096 * 4096")
        endif()
    endforeach()
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(unshare unshare --mount)
    if(NOT uid STREQUAL "0")
        set(unshare unshare --map-root-user --mount)
    endif()
    # The file system lasts as long as its namespace: what the run left is listed inside it.
    execute_process(COMMAND ${unshare} sh -c [[
        size=$1 mnt=$2 sums=$3 && shift 3
        mount -t tmpfs -o size="$size" fn "$mnt" || exit 99
        mkdir "$mnt/dist" && : >"$mnt/dist/$sums" && "$@"
        echo "assembled: $?" && ls -A "$mnt"]]
                            - ${size} "${WORK}" "${sums}" ${assemble} --dir=${dir} ${script}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT out MATCHES "assembled: ([0-9]+)\n(.*)")
        message("skipped: no small file system to be made here (${unshare}: ${err})")
        return()
    endif()
    set(left "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 EQUAL 0 OR NOT err MATCHES "No space left on device")
        message(FATAL_ERROR "On a file system ${size} bytes large, the release did not stop "
                            "for want of space:\n${err}")
    endif()
    if(left MATCHES "(^|\n)dist\n")
        message(FATAL_ERROR "Out of space, the release left a dist folder: [${left}]")
    endif()
    message(STATUS "Out of space, it stopped and left [${left}]")
elseif(MODE STREQUAL "edited")
    set(clone "${WORK}/fn")
    execute_process(COMMAND ${GIT} clone --quiet "${SOURCE}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)
    set(check --git=${GIT} --source=${clone} --dir=${dir})
    # FN_DIST_ALLOW_CHANGES=1, as given: a run that was told to go on anyway
    foreach(case "unchanged||0" "edited||1" "edited|FN_DIST_ALLOW_CHANGES=1|0")
        string(REPLACE "|" ";" case "${case}")
        list(GET case 0 tree)
        list(GET case 1 allow)
        list(GET case 2 refused)
        if(tree STREQUAL "edited")
            file(APPEND "${clone}/README.md" "An edit made after configure.\n")
        endif()
        earlier()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=FN_DIST_ALLOW_CHANGES ${allow}
                                ${assemble} ${check} ${script}
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
        if(refused AND (status EQUAL 0 OR NOT err MATCHES "README.md"))
            message(FATAL_ERROR "A tree ${tree} after configure was not refused, naming "
                                "README.md:\n${err}")
        elseif(refused)
            expect_none("Refused for an edit")
        elseif(status)
            message(FATAL_ERROR "A tree ${tree} (${allow}) was refused:\n${err}")
        else()
            expect_whole("A tree ${tree} (${allow}) went through")
        endif()
        execute_process(COMMAND ${GIT} -C "${clone}" checkout --quiet -- README.md)
    endforeach()
    message(STATUS "An edit stopped the release; unedited, or let through, it was made")
else()
    message(FATAL_ERROR "MODE is interrupted, full or edited")
endif()
