# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Builds the sources twice, from trees at paths of different lengths, and fails unless the two
# programs are byte for byte the same.
# Both take the musl that MUSL names, if any, as built for this tree: it is fn's build that is
# compared here, and the release made twice compares musl's.
# Each tree holds the files the release takes (fnrelease/sources.py), not the build folder
# this test runs in, wherever that is, nor a packager's.
#   cmake -DSOURCE=... -DWORK=... -DPYTHON=... -DCXX=... -DBUILD_TYPE=...
#         [-DTOOLCHAIN=... -DTARGET=...] [-DMUSL=...] -P reproducible.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

set(programs "")
foreach(place a somewhere-else-entirely)
    set(tree "${WORK}/${place}")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${PYTHON} "${SOURCE}/fnrelease/sources.py" "${SOURCE}"
                            "${tree}/source"
                    COMMAND_ERROR_IS_FATAL ANY)
    set(cross "")
    if(TOOLCHAIN)
        string(REPLACE "${SOURCE}/" "${tree}/source/" toolchain "${TOOLCHAIN}")
        set(cross -DCMAKE_TOOLCHAIN_FILE=${toolchain})
    endif()
    if(TARGET)
        list(APPEND cross -DFN_TARGET=${TARGET})
    endif()
    if(MUSL)
        list(APPEND cross -DFN_MUSL=${MUSL})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${tree}/source" -B "${tree}/build"
                -DCMAKE_CXX_COMPILER=${CXX} ${cross}
                -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF
        COMMAND_ERROR_IS_FATAL ANY
        OUTPUT_QUIET)
    # A multi-config generator takes the type here, and puts the program in a folder of it.
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${tree}/build" --target fn
                            --config ${BUILD_TYPE}
                    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
    set(program "")
    foreach(dir build build/${BUILD_TYPE})
        fn_glob_escape(glob "${tree}/${dir}")
        file(GLOB found "${glob}/fn" "${glob}/fn.exe" "${glob}/fn.wasm")
        list(APPEND program ${found})
    endforeach()
    list(LENGTH program found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "The ${BUILD_TYPE} build in ${tree}/build has ${found} programs "
                            "where one was expected: [${program}]")
    endif()
    list(APPEND programs "${program}")
endforeach()

list(GET programs 0 first)
list(GET programs 1 second)
file(SHA256 "${first}" first_hash)
file(SHA256 "${second}" second_hash)
if(NOT first_hash STREQUAL second_hash)
    message(FATAL_ERROR "${BUILD_TYPE} builds differ:\n  ${first_hash}  ${first}\n"
                        "  ${second_hash}  ${second}")
endif()
message(STATUS "${BUILD_TYPE}: both builds are ${first_hash}")
