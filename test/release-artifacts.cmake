# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's tests of each artifact, added in ctest as it starts, from the manifest the
# release's build wrote. This stays CTest script because ctest takes tests from nothing else
# (TEST_INCLUDE_FILES): test/release_artifacts.py reads the manifest and prints the calls of
# add-tests.cmake's functions that add them, which are included here. The file release.cmake
# generates sets CMAKE_COMMAND, FN_PYTHON, manifest, tables, dist, work, packs_dir, tests, version,
# skopeo, lintian, runner and native (this machine's Debian architecture), and includes this.
# Where no release was made, there is no manifest, and only release_files runs, to fail.

if(NOT EXISTS "${manifest}")
    return()
endif()
cmake_policy(VERSION 3.25) # ctest reads this under none, and the functions below need some
include(${tests}/../cmake/targets.cmake) # the target table, for fn_package_test
include(${tests}/add-tests.cmake)
file(MAKE_DIRECTORY ${work})
set(listed ${work}/artifact-tests.cmake)
execute_process(COMMAND ${FN_PYTHON} -B ${tests}/release_artifacts.py --manifest=${manifest}
                        --tables=${tables} --dist=${dist} --work=${work} --packs=${packs_dir}
                        --tests=${tests} --version=${version} --cmake=${CMAKE_COMMAND}
                        --python=${FN_PYTHON} --runner=${runner} --skopeo=${skopeo}
                        --lintian=${lintian} --native=${native}
                OUTPUT_FILE ${listed} ERROR_VARIABLE error RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "test/release_artifacts.py could not list the artifacts' tests:\n${error}")
endif()
include(${listed})
