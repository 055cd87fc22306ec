# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's tests, included at configure by test/CMakeLists.txt with FN_DIST. What there is
# to test comes from the manifest that the release's build writes (release.json), and each
# artifact's tests are added from it when ctest starts (release-artifacts.cmake); the release's
# own files are named, before there is a manifest, by cmake/release-files.txt. What the release
# must hold is stated by the tests, from what the documents offer users, the target table and
# fixed expectations, not taken from the code that makes it.

set(tests ${CMAKE_CURRENT_LIST_DIR})
set(work ${PROJECT_BINARY_DIR}/release-tests)
fn_version_for(version source) # as the release names its own files
set(dist_dir ${PROJECT_SOURCE_DIR}/build/dist)
set(manifest ${PROJECT_BINARY_DIR}/release.json)
set(packs_dir ${PROJECT_BINARY_DIR}/packs) # where the targets' builds packed
include(${PROJECT_SOURCE_DIR}/cmake/targets.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/release-files.cmake)
fn_release_files(named ${version} OFF) # named_<format>: the files of a format

# build/dist holds exactly the files of the manifest, SHA256SUMS lists every other one, and every
# file that README.md and docs/ name for download is one of them.
add_test(NAME release_files
         COMMAND ${CMAKE_COMMAND} -DMODE=release -DWORK=${dist_dir} -DMANIFEST=${manifest}
                 -P ${tests}/layout.cmake)
add_test(NAME release_downloads
         COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DVERSION=${version} -P ${tests}/downloads.cmake)
find_program(SHA256SUM sha256sum)
if(SHA256SUM)
    add_test(NAME release_sha256sums COMMAND ${SHA256SUM} -c --strict ${named_sums}
             WORKING_DIRECTORY ${dist_dir})
else()
    fn_skipped_test(release_sha256sums sha256sum)
endif()

# Each artifact's tests, added from the manifest when ctest starts.
find_program(SKOPEO skopeo)
find_program(LINTIAN lintian)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(image ${named_oci})
string(CONFIGURE [==[
set(CMAKE_COMMAND [[@CMAKE_COMMAND@]])
set(manifest [[@manifest@]])
set(dist [[@dist_dir@]])
set(work [[@work@]])
set(packs_dir [[@packs_dir@]])
set(tests [[@tests@]])
set(version [[@version@]])
set(skopeo [[@SKOPEO@]])
set(lintian [[@LINTIAN@]])
set(native [[@native@]])
set(runner [[$<TARGET_FILE:fn_run_test>]])
include([[@tests@/release-artifacts.cmake]])
]==] settings @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/release-artifacts-$<CONFIG>.cmake CONTENT "${settings}")
# ctest includes the one of the configuration it tests.
file(WRITE ${PROJECT_BINARY_DIR}/release-artifacts.cmake [==[
if(NOT CTEST_CONFIGURATION_TYPE)
    set(CTEST_CONFIGURATION_TYPE ]==] "[[${CMAKE_BUILD_TYPE}]])\nendif()\n" [==[
include("${CMAKE_CURRENT_LIST_DIR}/release-artifacts-${CTEST_CONFIGURATION_TYPE}.cmake")
]==])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
             ${PROJECT_BINARY_DIR}/release-artifacts.cmake)

# The manifest against its schema, and the SBOM against the official one (with the CycloneDX
# library and Ajv, from the lock file) and against the release; the .buildinfo, against the
# files and the table.
find_program(NPM npm)
find_program(NODE node)
set(checker ${PROJECT_BINARY_DIR}/schema-check)
set(sbom ${named_sbom})
if(NPM AND NODE)
    foreach(name package.json package-lock.json validate.mjs manifest.mjs)
        configure_file(${tests}/schema/${name} ${checker}/${name} COPYONLY)
    endforeach()
    add_test(NAME release_schema_checker
             COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
             WORKING_DIRECTORY ${checker})
    set_tests_properties(release_schema_checker PROPERTIES FIXTURES_SETUP schema_checker)
    add_test(NAME release_sbom_schema COMMAND ${NODE} validate.mjs ${dist_dir}/${sbom}
             WORKING_DIRECTORY ${checker})
    add_test(NAME release_manifest_schema
             COMMAND ${NODE} manifest.mjs ${PROJECT_SOURCE_DIR}/cmake/manifest.schema.json
                     ${manifest}
             WORKING_DIRECTORY ${checker})
    set_tests_properties(release_sbom_schema release_manifest_schema
                         PROPERTIES FIXTURES_REQUIRED schema_checker)
else()
    fn_skipped_test(release_sbom_schema "node and npm")
    fn_skipped_test(release_manifest_schema "node and npm")
endif()
# The image is unpacked by its tests, which skopeo runs: without it, it alone is not.
set(unopened "")
if(NOT SKOPEO)
    set(unopened ${image})
endif()
fn_skippable_test(release_sbom_contents
                  ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DDIST=${dist_dir}
                  -DUNPACKED=${work} -DUNOPENED=${unopened} -P ${tests}/sbom.cmake)
set_tests_properties(release_sbom_contents PROPERTIES FIXTURES_REQUIRED unpacked)
add_test(NAME release_buildinfo
         COMMAND ${CMAKE_COMMAND} -DBUILDINFO=${dist_dir}/${named_buildinfo}
                 -DDIST=${dist_dir} -DVERSION=${version} -DMANIFEST=${manifest}
                 -P ${tests}/buildinfo.cmake)

add_test(NAME release_source_builds
         COMMAND ${CMAKE_COMMAND} -DARCHIVE=${dist_dir}/${named_source} -DNAME=fn-${version}
                 -DWORK=${work}/source -P ${tests}/source.cmake)

# The release's last step made to fail as a maintainer's run may: stopped, out of space, and
# after an edit of the work tree.
foreach(mode interrupted full edited)
    fn_skippable_test(release_assembly_${mode}
                      ${CMAKE_COMMAND} -DMODE=${mode} -DPYTHON=${FN_PYTHON}
                      -DMANIFEST=${manifest} -DPACKS=${packs_dir} -DWORK=${work}/assembly-${mode}
                      -DSOURCE=${PROJECT_SOURCE_DIR} -DGIT=${GIT_EXECUTABLE}
                      -P ${tests}/assemble.cmake)
endforeach()

# The signing keys' check, with keys made to be refused.
fn_skippable_test(release_signing_keys
                  sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DWORK=${work}/signing-keys
                  -P ${tests}/signing-keys.cmake)
# The release configured again, in a clone: its keys kept, or dropped when asked.
fn_skippable_test(release_configure
                  sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                  -DWORK=${work}/configure -P ${tests}/release-configure.cmake)
# The addresses the release is published at, and the lock of its build folder.
add_test(NAME release_addresses COMMAND ${CMAKE_COMMAND} -P ${tests}/addresses.cmake)
fn_skippable_test(release_lock
                  ${CMAKE_COMMAND} -DWORK=${work}/lock -P ${tests}/release-lock.cmake)

# Every signature the release should carry, by each key its manifest names, as gpgv and as
# sqv, Debian 13's apt's verifier, verify it.
find_program(SQV sqv)
fn_skippable_test(release_signatures
                  ${CMAKE_COMMAND} -DDIST=${dist_dir} -DMANIFEST=${manifest} -DSQV=${SQV}
                  -DWORK=${work}/signatures -P ${tests}/signatures.cmake)

# The repositories, as their clients take them.
include(${tests}/repository-tests.cmake)

# The tests above fail on a release with a fault: a signature missing, a package unsigned, an
# index or a package changed (15 s on 15 cores, under 2 minutes on 2).
fn_skippable_test(release_faults
                  ${CMAKE_COMMAND} -DDIST=${dist_dir} -DMANIFEST=${manifest} -DPACKS=${packs_dir}
                  -DOLD=${fn_old_packages} -DOLD_VERSION=${fn_old_version}
                  -DWORK=${work}/faults -P ${tests}/faults.cmake)
set_tests_properties(release_faults PROPERTIES TIMEOUT 1800)

# Every archive of the release lists its entries sorted by name (fnrelease/order.py).
find_program(BSDTAR bsdtar)
find_program(ZSTD zstd)
if(BSDTAR AND ZSTD AND FN_PYTHON)
    add_test(NAME release_archive_order
             COMMAND ${FN_PYTHON} -B ${PROJECT_SOURCE_DIR}/fnrelease/order.py ${dist_dir})
else()
    fn_skipped_test(release_archive_order "python3, bsdtar and zstd")
endif()

# The release made once more by reprotest, under its variations, and compared with this one.
find_program(DIFFOSCOPE diffoscope)
find_program(REPROTEST reprotest)
if(REPROTEST)
    fn_skippable_test(release_reproducible
                      sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                      -DDIST=${dist_dir} -DMANIFEST=${manifest} -DWORK=${work}/again
                      -DREPROTEST=${REPROTEST} -DDIFFOSCOPE=${DIFFOSCOPE} -DPYTHON=${FN_PYTHON}
                      -P ${tests}/release-twice.cmake)
    set_tests_properties(release_reproducible PROPERTIES TIMEOUT 3600)
else()
    fn_skipped_test(release_reproducible reprotest)
endif()
if(NOT DIFFOSCOPE)
    message(STATUS "No diffoscope: release_reproducible can only tell which files differ")
endif()

# The release rebuilt, as a rebuilder makes it, from its own source archive unpacked outside the
# clone, without git, for this machine's target alone (one musl build, under a minute here): it
# matches, and fails on a copy of the release with a byte of the target's .deb changed.
fn_host_target(host)
if(NOT FN_PYTHON)
    fn_skipped_test(release_rebuild "Debian's python3")
elseif(NOT host)
    fn_skipped_test(release_rebuild "a target of cmake/targets.txt for this machine")
else()
    add_test(NAME release_rebuild
             COMMAND ${FN_PYTHON} -B -m fnrelease.rebuild_check --dist ${dist_dir}
                     --manifest ${manifest} --target ${host} --cmake ${CMAKE_COMMAND}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(release_rebuild PROPERTIES TIMEOUT 1800)
endif()

# The container image, as users get it: a platform for each target the table gives one (each
# platform's own test is added with the artifacts').
find_program(UMOCI umoci)
# Each test is added, or shown as skipped where its tools are missing.
function(image_test name)
    if(NOT SKOPEO)
        fn_skipped_test(${name} skopeo)
    elseif(name STREQUAL "release_image_runc" AND NOT UMOCI)
        fn_skipped_test(${name} umoci)
    else()
        fn_skippable_test(${name} ${CMAKE_COMMAND} -DIMAGE=${dist_dir}/${image}
                          -DVERSION=${version} -DWORK=${work}/${name} ${ARGN}
                          -P ${tests}/image.cmake)
    endif()
endfunction()
set(platforms "")
foreach(target IN LISTS fn_targets)
    if(NOT fn_target_${target}_image STREQUAL "-")
        list(APPEND platforms ${fn_target_${target}_image})
    endif()
endforeach()
string(REPLACE ";" "," platforms "${platforms}") # one argument
image_test(release_image_index -DMODE=index "-DPLATFORMS=${platforms}")
image_test(release_image_docker_archive -DMODE=docker)
image_test(release_image_runc -DMODE=runc)

# cmake --workflow takes a step killed by a signal for one that passed, and goes on: where the
# release's build was stopped, there is no release in place, and no test but the first runs.
set_tests_properties(release_files PROPERTIES FIXTURES_SETUP release)
get_property(release_tests DIRECTORY PROPERTY TESTS)
list(FILTER release_tests INCLUDE REGEX "^release_")
list(REMOVE_ITEM release_tests release_files)
set_property(TEST ${release_tests} APPEND PROPERTY FIXTURES_REQUIRED release)
