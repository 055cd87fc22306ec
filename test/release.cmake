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

# What the tables and the formats' modules name, for the tests (Python, which reads neither) to
# state the release against, a fact a line: each target's file of each format it packs, every
# file of a signed release's repositories, the formats' license folders and checks, the tools
# and each target's compiler and C library the .buildinfo must name, and the keyring's name.
include(${PROJECT_SOURCE_DIR}/cmake/repository-layout.cmake)
set(tables "# written by test/release.cmake: KIND FIELD...\nkeyring ${fn_repository_keyring}\n")
foreach(target IN LISTS fn_targets)
    fn_packed_files(files "${FN_VERSION}" ${target})
    foreach(pair IN LISTS files)
        string(REPLACE "=" " " pair "${pair}")
        string(APPEND tables "packed ${target} ${pair}\n")
    endforeach()
    list(GET fn_target_${target}_packages 0 compiler)
    string(APPEND tables "target ${target} ${fn_target_${target}_kind} "
                         "${fn_target_${target}_deb} ${compiler}\n")
endforeach()
fn_repository_files(keyed keyed_signatures "${FN_VERSION}" ON)
foreach(file IN LISTS keyed keyed_signatures)
    string(APPEND tables "keyed ${file}\n")
endforeach()
foreach(format IN LISTS fn_formats)
    fn_format(license ${format} license)
    fn_format(check ${format} check)
    string(APPEND tables "format ${format} ${license} ${check}\n")
endforeach()
fn_format_tools(tools) # what packs each format and makes its repository
foreach(tool IN LISTS tools)
    string(REPLACE ":" " " tool "${tool}")
    string(APPEND tables "tool ${tool}\n")
endforeach()
set(tables_file ${PROJECT_BINARY_DIR}/release-tables.txt)
file(WRITE ${tables_file} "${tables}")

# build/dist holds exactly the files of the manifest, SHA256SUMS lists every other one, and every
# file that README.md and docs/ name for download is one of them.
add_test(NAME release_files
         COMMAND ${FN_PYTHON} -B ${tests}/layout.py release --work=${dist_dir}
                 --manifest=${manifest} --tables=${tables_file})
add_test(NAME release_downloads
         COMMAND ${FN_PYTHON} -B ${tests}/downloads.py --manifest=${manifest}
                 --source=${PROJECT_SOURCE_DIR} --version=${version} --tables=${tables_file})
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
set(FN_PYTHON [[@FN_PYTHON@]])
set(manifest [[@manifest@]])
set(tables [[@tables_file@]])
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
                  ${FN_PYTHON} -B ${tests}/sbom.py --manifest=${manifest} --dist=${dist_dir}
                  --unpacked=${work} --unopened=${unopened})
set_tests_properties(release_sbom_contents PROPERTIES FIXTURES_REQUIRED unpacked)
add_test(NAME release_buildinfo
         COMMAND ${FN_PYTHON} -B ${tests}/buildinfo.py --buildinfo=${dist_dir}/${named_buildinfo}
                 --dist=${dist_dir} --version=${version} --manifest=${manifest}
                 --tables=${tables_file})

add_test(NAME release_source_builds
         COMMAND ${FN_PYTHON} -B ${tests}/source.py ${dist_dir}/${named_source} fn-${version}
                 ${work}/source ${CMAKE_COMMAND})

# The release's last step made to fail as a maintainer's run may: stopped, out of space, and
# after an edit of the work tree.
foreach(mode interrupted full edited)
    fn_skippable_test(release_assembly_${mode}
                      ${FN_PYTHON} -B ${tests}/assemble.py ${mode} --manifest=${manifest}
                      --packs=${packs_dir} --work=${work}/assembly-${mode}
                      --source=${PROJECT_SOURCE_DIR} --git=${GIT_EXECUTABLE}
                      --cmake=${CMAKE_COMMAND})
endforeach()

# The signing keys' check, with keys made to be refused.
fn_skippable_test(release_signing_keys
                  sh ${tests}/with-gnupg.sh ${FN_PYTHON} -B ${tests}/signing_keys.py
                  ${CMAKE_COMMAND} ${work}/signing-keys)
# The release configured again, in a clone: its keys kept, or dropped when asked.
fn_skippable_test(release_configure
                  sh ${tests}/with-gnupg.sh ${FN_PYTHON} -B ${tests}/release_configure.py
                  ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${work}/configure)
# The addresses the release is published at, and the lock of its build folder.
fn_python_test(release_addresses test/addresses.py ${CMAKE_COMMAND} ${work}/addresses)
fn_skippable_test(release_lock
                  ${FN_PYTHON} -B ${tests}/release_lock.py ${CMAKE_COMMAND} ${work}/lock)

# Every signature the release should carry, by each key its manifest names, as gpgv and as
# sqv, Debian 13's apt's verifier, verify it.
find_program(SQV sqv)
fn_skippable_test(release_signatures
                  ${FN_PYTHON} -B ${tests}/signatures.py ${dist_dir} ${manifest}
                  ${work}/signatures "${SQV}")

# The repositories, as their clients take them.
include(${tests}/repository-tests.cmake)

# The tests above fail on a release with a fault: a signature missing, a package unsigned, an
# index or a package changed (15 s on 15 cores, under 2 minutes on 2). They are run as ctest
# lists them, on copies of the release.
fn_skippable_test(release_faults
                  ${FN_PYTHON} -B ${tests}/faults.py --dist=${dist_dir} --manifest=${manifest}
                  --packs=${packs_dir} --old=${fn_old_packages} --work=${work}/faults
                  --build=${PROJECT_BINARY_DIR} --ctest=${CMAKE_CTEST_COMMAND}
                  --tables=${fn_table_facts})
set_tests_properties(release_faults PROPERTIES TIMEOUT 1800)

# Every archive of the release lists its entries sorted by name (fnrelease/order.py).
find_program(BSDTAR bsdtar)
find_program(ZSTD zstd)
if(BSDTAR AND ZSTD AND FN_PYTHON)
    add_test(NAME release_archive_order
             COMMAND ${FN_PYTHON} -B -m fnrelease.order ${dist_dir}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
else()
    fn_skipped_test(release_archive_order "python3, bsdtar and zstd")
endif()

# The release made once more by reprotest, under its variations, and compared with this one.
find_program(DIFFOSCOPE diffoscope)
find_program(REPROTEST reprotest)
if(REPROTEST)
    fn_skippable_test(release_reproducible
                      sh ${tests}/with-gnupg.sh ${FN_PYTHON} -B ${tests}/release_twice.py
                      --source=${PROJECT_SOURCE_DIR} --dist=${dist_dir} --manifest=${manifest}
                      --work=${work}/again --reprotest=${REPROTEST} "--diffoscope=${DIFFOSCOPE}")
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
        fn_skippable_test(${name} ${FN_PYTHON} -B ${tests}/image.py ${ARGN}
                          --image=${dist_dir}/${image} --version=${version}
                          --work=${work}/${name})
    endif()
endfunction()
set(platforms "")
foreach(target IN LISTS fn_targets)
    if(NOT fn_target_${target}_image STREQUAL "-")
        list(APPEND platforms ${fn_target_${target}_image})
    endif()
endforeach()
string(REPLACE ";" "," platforms "${platforms}") # one argument
image_test(release_image_index index --platforms=${platforms})
image_test(release_image_docker_archive docker)
image_test(release_image_runc runc)

# cmake --workflow takes a step killed by a signal for one that passed, and goes on: where the
# release's build was stopped, there is no release in place, and no test but the first runs.
set_tests_properties(release_files PROPERTIES FIXTURES_SETUP release)
get_property(release_tests DIRECTORY PROPERTY TESTS)
list(FILTER release_tests INCLUDE REGEX "^release_")
list(REMOVE_ITEM release_tests release_files)
set_property(TEST ${release_tests} APPEND PROPERTY FIXTURES_REQUIRED release)
