# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Checks the release's container image as users get it. MODE:
#   index      skopeo reads the index and each manifest, and each config names its platform,
#              which are exactly PLATFORMS (apart by commas)
#   docker     skopeo converts it to a docker-archive that `docker load` takes, tagged fn:VERSION
#   platform   the layer of PLATFORM holds exactly the program and the notices of ARCHIVE, and
#              the program passes the process suite (artifact.py, as RECORD says it runs)
#   runc       the linux/amd64 image runs under runc, from the bundle umoci makes of it: exactly
#              fn() and exit 0 into a pipe, a file and /dev/full, as user 65534
#   cmake -DMODE=... -DIMAGE=fn-V-oci.tar -DVERSION=... -DWORK=... [-DPLATFORMS=... |
#         -DPLATFORM=... -DARCHIVE=... -DRECORD=... -DNOTICES=... -DRUNNER=...
#         -DPYTHON=... -DARTIFACT_SCRIPT=... -DUNPACKED=...]
#         -P image.cmake

cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(failed)
        string(JOIN " " command ${ARGN})
        message(FATAL_ERROR "failed: ${command}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

# platform_args(VAR "os/arch[/variant]"): skopeo's options that choose that platform.
function(platform_args var platform)
    string(REPLACE "/" ";" parts "${platform}")
    list(GET parts 0 os)
    list(GET parts 1 arch)
    set(args --override-os ${os} --override-arch ${arch})
    list(LENGTH parts count)
    if(count EQUAL 3)
        list(GET parts 2 variant)
        list(APPEND args --override-variant ${variant})
    endif()
    set(${var} ${args} PARENT_SCOPE)
endfunction()

set(ref "oci-archive:${IMAGE}:${VERSION}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(MODE STREQUAL "index")
    run(skopeo inspect --raw ${ref})
    set(index "${out}")
    string(JSON count LENGTH "${index}" manifests)
    set(found "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON os GET "${index}" manifests ${i} platform os)
        string(JSON arch GET "${index}" manifests ${i} platform architecture)
        string(JSON variant ERROR_VARIABLE none GET "${index}" manifests ${i} platform variant)
        set(platform ${os}/${arch})
        if(NOT none)
            string(APPEND platform /${variant})
        endif()
        list(APPEND found ${platform})
        platform_args(args ${platform})
        run(skopeo ${args} inspect --config ${ref})
        string(JSON config_os GET "${out}" os)
        string(JSON config_arch GET "${out}" architecture)
        string(JSON config_variant ERROR_VARIABLE none GET "${out}" variant)
        set(config_platform ${config_os}/${config_arch})
        if(NOT none)
            string(APPEND config_platform /${config_variant})
        endif()
        if(NOT config_platform STREQUAL platform)
            message(FATAL_ERROR "The manifest for ${platform} has a config for ${config_platform}")
        endif()
        string(JSON user GET "${out}" config User)
        string(JSON entrypoint GET "${out}" config Entrypoint 0)
        if(NOT user STREQUAL "65534:65534" OR NOT entrypoint STREQUAL "/usr/bin/fn")
            message(FATAL_ERROR "${platform}: user ${user}, entrypoint ${entrypoint}")
        endif()
    endforeach()
    list(SORT found)
    string(REPLACE "," ";" PLATFORMS "${PLATFORMS}")
    list(SORT PLATFORMS)
    if(NOT found STREQUAL PLATFORMS)
        message(FATAL_ERROR "The image index has [${found}], not [${PLATFORMS}]")
    endif()
    message(STATUS "${IMAGE}: ${count} platforms, each config naming its own: ${found}")
elseif(MODE STREQUAL "docker")
    run(skopeo copy --quiet ${ref} "docker-archive:${WORK}/fn.docker.tar:fn:${VERSION}")
    file(ARCHIVE_EXTRACT INPUT "${WORK}/fn.docker.tar" DESTINATION "${WORK}/docker")
    file(READ "${WORK}/docker/manifest.json" manifest)
    string(JSON tag GET "${manifest}" 0 RepoTags 0)
    string(JSON config GET "${manifest}" 0 Config)
    string(JSON layer GET "${manifest}" 0 Layers 0)
    if(NOT tag MATCHES "^(docker\\.io/library/)?fn:${VERSION}$"
       OR NOT EXISTS "${WORK}/docker/${config}" OR NOT EXISTS "${WORK}/docker/${layer}")
        message(FATAL_ERROR "The docker-archive's manifest.json is not what docker load reads:\n"
                            "${manifest}")
    endif()
    message(STATUS "docker-archive: ${tag}, config ${config}, layer ${layer}")
elseif(MODE STREQUAL "platform")
    # The image's filesystem, unpacked as a runtime would, beside the archive's files.
    platform_args(args ${PLATFORM})
    run(skopeo ${args} copy --quiet ${ref} "dir:${WORK}/image")
    file(READ "${WORK}/image/manifest.json" manifest)
    string(JSON layers LENGTH "${manifest}" layers)
    string(JSON digest GET "${manifest}" layers 0 digest)
    string(REPLACE "sha256:" "" digest "${digest}")
    if(NOT layers EQUAL 1)
        message(FATAL_ERROR "The ${PLATFORM} image has ${layers} layers, not one")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${WORK}/image/${digest}" DESTINATION "${WORK}/root")
    fn_glob_escape(glob "${WORK}")
    file(GLOB_RECURSE found RELATIVE "${WORK}/root" "${glob}/root/*")
    file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${WORK}/archive")
    file(GLOB_RECURSE wanted RELATIVE "${WORK}/archive" "${glob}/archive/*")
    list(FILTER wanted INCLUDE REGEX "/(bin/fn|share/doc/fn/(LICENSE|third-party/.*))$")
    list(TRANSFORM wanted REPLACE "^fn-[^/]+/" "usr/") # the archive's top folder
    list(SORT found)
    list(SORT wanted)
    if(NOT found STREQUAL wanted)
        message(FATAL_ERROR "The ${PLATFORM} image holds [${found}], not [${wanted}]")
    endif()
    # The layer, as an archive, through the same test as every artifact.
    file(COPY_FILE "${WORK}/image/${digest}" "${WORK}/layer.tar.gz")
    run(${PYTHON} -B ${ARTIFACT_SCRIPT} --artifact=${WORK}/layer.tar.gz --license=-
        --record=${RECORD} "--notices=${NOTICES}" --runner=${RUNNER} --work=${UNPACKED})
    message("${out}${err}") # with a skip's marker
elseif(MODE STREQUAL "runc")
    find_program(RUNC runc PATHS /usr/sbin /sbin)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT RUNC OR NOT uid STREQUAL "0")
        message("skipped: needs runc (Debian: runc), run as root")
        return()
    endif()
    run(skopeo --override-arch amd64 --override-os linux copy --quiet ${ref}
        "oci:${WORK}/layout:fn")
    run(umoci unpack --image "${WORK}/layout:fn" "${WORK}/bundle")
    # umoci's bundle asks for a terminal; the tests give the streams themselves.
    file(READ "${WORK}/bundle/config.json" config)
    string(JSON config SET "${config}" process terminal false)
    file(WRITE "${WORK}/bundle/config.json" "${config}")
    string(JSON uid GET "${config}" process user uid)
    string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
    set(name fn-test-${tag})
    foreach(stdout pipe file full)
        if(stdout STREQUAL "pipe")
            execute_process(COMMAND ${RUNC} run --bundle "${WORK}/bundle" ${name}
                            OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
        elseif(stdout STREQUAL "file")
            execute_process(COMMAND ${RUNC} run --bundle "${WORK}/bundle" ${name}
                            OUTPUT_FILE "${WORK}/out" ERROR_VARIABLE err RESULT_VARIABLE status)
            file(READ "${WORK}/out" out)
        else()
            execute_process(COMMAND ${RUNC} run --bundle "${WORK}/bundle" ${name}
                            OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE status)
            set(out "fn()") # the write failed, as it should
        endif()
        execute_process(COMMAND ${RUNC} delete --force ${name} OUTPUT_QUIET ERROR_QUIET)
        if(NOT out STREQUAL "fn()" OR NOT err STREQUAL "" OR NOT status STREQUAL "0")
            message(FATAL_ERROR "In runc, to a ${stdout}: output [${out}], error [${err}], "
                                "status ${status}")
        endif()
    endforeach()
    # Who the program runs as: the container's process is that user already when created,
    # before it starts the program.
    # (Its standard streams are runc's own, kept open until it ends: files, not pipes.)
    execute_process(COMMAND ${RUNC} create --bundle "${WORK}/bundle" ${name}
                    OUTPUT_FILE "${WORK}/created" ERROR_FILE "${WORK}/created.err"
                    COMMAND_ERROR_IS_FATAL ANY)
    run(${RUNC} state ${name})
    string(JSON pid GET "${out}" pid)
    file(STRINGS /proc/${pid}/status ids REGEX "^Uid:")
    run(${RUNC} start ${name})
    execute_process(COMMAND ${RUNC} delete --force ${name} OUTPUT_QUIET ERROR_QUIET)
    if(NOT ids MATCHES "^Uid:[ \t]+65534[ \t]+65534[ \t]+65534[ \t]+65534$" OR NOT uid EQUAL 65534)
        message(FATAL_ERROR "The container runs as [${ids}] (its config: ${uid}), not 65534")
    endif()
    message(STATUS "linux/amd64 in runc: fn() and exit 0 to a pipe, a file and /dev/full, "
                   "as user 65534")
else()
    message(FATAL_ERROR "MODE is index, docker, platform or runc")
endif()
