# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's tests, included by test/CMakeLists.txt with FN_DIST. What there is to test comes
# from the manifest (release.json); what the release must hold is stated here, from the target
# table and fixed expectations, not taken from the code that makes it.

set(tests ${CMAKE_CURRENT_LIST_DIR})
set(work ${PROJECT_BINARY_DIR}/release-tests)
set(version ${PROJECT_VERSION})
set(dist_dir ${PROJECT_SOURCE_DIR}/build/dist)
file(READ ${PROJECT_BINARY_DIR}/release.json manifest)
include(${PROJECT_SOURCE_DIR}/cmake/targets.cmake)

# The files of a release: each target's archive (a zip for Windows, named for its processor),
# the .deb, .rpm and Arch Linux package of each machine the table names for them, the image,
# the sources, what describes them, and the signatures where a key is named.
set(expected "")
foreach(target IN LISTS fn_targets)
    if(fn_target_${target}_kind STREQUAL "mingw")
        string(REGEX MATCH "^[^-]+" cpu ${target})
        list(APPEND expected fn-${version}-${cpu}-windows.zip)
    else()
        list(APPEND expected fn-${version}-${target}.tar.gz)
    endif()
    set(deb ${fn_target_${target}_deb})
    set(rpm ${fn_target_${target}_rpm})
    set(pacman ${fn_target_${target}_pacman})
    if(NOT deb STREQUAL "-")
        list(APPEND expected fn_${version}_${deb}.deb)
    endif()
    if(NOT rpm STREQUAL "-")
        list(APPEND expected fn-${version}-1.${rpm}.rpm)
    endif()
    if(NOT pacman STREQUAL "-")
        list(APPEND expected fn-${version}-1-${pacman}.pkg.tar.zst)
    endif()
endforeach()
list(APPEND expected fn-${version}-oci.tar fn-${version}.tar.gz fn-${version}.cdx.json
     fn-${version}.buildinfo SHA256SUMS)
if(NOT "$ENV{FN_SIGNING_KEY}" STREQUAL "")
    list(APPEND expected fn-${version}.tar.gz.asc SHA256SUMS.asc)
endif()
add_test(NAME release_files
         COMMAND ${CMAKE_COMMAND} -DMODE=release -DWORK=${dist_dir} "-DFILES=${expected}"
                 -DMANIFEST=${PROJECT_BINARY_DIR}/release.json -P ${tests}/layout.cmake)
find_program(SHA256SUM sha256sum)
if(SHA256SUM)
    add_test(NAME release_sha256sums COMMAND ${SHA256SUM} -c --strict SHA256SUMS
             WORKING_DIRECTORY ${dist_dir})
else()
    fn_skipped_test(release_sha256sums sha256sum)
endif()

# The notices a program of each kind must carry, as NOTICE=the file whose text it is: those of
# the C library the link puts into it. Glibc is linked dynamically, and its start files need none.
set(notices_glibc "")
# musl is built from Debian's source package in the build: its notice is that package's.
include(${PROJECT_SOURCE_DIR}/cmake/musl-version.cmake)
set(musl_debian BUILD/musl/debian-source/musl_${fn_musl_version}.debian.tar.xz)
set(notices_musl "third-party/musl/copyright=${musl_debian}!debian/copyright")
set(notices_mingw third-party/mingw-w64/copyright=/usr/share/doc/mingw-w64-common/copyright)
set(notices_wasi third-party/wasi-libc/copyright=/usr/share/doc/wasi-libc/copyright)

# The kind of the artifact at INDEX of the manifest: its target's.
function(artifact_kind var index)
    string(JSON target GET "${manifest}" artifacts ${index} target)
    set(${var} ${fn_target_${target}_kind} PARENT_SCOPE)
endfunction()

# Each artifact as a user gets it: unpacked, its program run through the whole process suite.
string(JSON count LENGTH "${manifest}" artifacts)
math(EXPR last "${count} - 1")
set(image_archives "")
foreach(i RANGE ${last})
    string(JSON file GET "${manifest}" artifacts ${i} file)
    string(JSON format GET "${manifest}" artifacts ${i} format)
    string(JSON platform GET "${manifest}" artifacts ${i} platform)
    string(JSON builds GET "${manifest}" artifacts ${i} builds)
    string(JSON programs LENGTH "${builds}")
    if(platform) # null: none
        list(APPEND image_archives ${i})
    endif()
    if(format STREQUAL "oci" OR programs EQUAL 0)
        continue() # the image: tested below; the rest hold no program
    endif()
    string(JSON build GET "${builds}" 0)
    artifact_kind(kind ${i})
    string(REPLACE "BUILD/" "${build}/" notices "${notices_${kind}}")
    add_test(NAME release_runs_${file}
             COMMAND ${CMAKE_COMMAND} -DARTIFACT=${dist_dir}/${file}
                     -DLICENSE=${fn_format_${format}_license}
                     -DKIND=${kind} "-DNOTICES=${notices}" -DBUILD=${build}
                     -DRUNNER=$<TARGET_FILE:fn_run_test> -DWORK=${work}/${file}
                     -P ${tests}/artifact.cmake)
    fn_skippable(release_runs_${file})
    set_tests_properties(release_runs_${file} PROPERTIES FIXTURES_SETUP unpacked)
endforeach()

# The SBOM, against the official schema (with the CycloneDX library, from the lock file) and
# against the release; the .buildinfo, against the files and the table.
find_program(NPM npm)
find_program(NODE node)
set(checker ${PROJECT_BINARY_DIR}/sbom-check)
set(sbom fn-${version}.cdx.json)
if(NPM AND NODE)
    foreach(name package.json package-lock.json validate.mjs)
        configure_file(${tests}/sbom/${name} ${checker}/${name} COPYONLY)
    endforeach()
    add_test(NAME release_sbom_checker
             COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
             WORKING_DIRECTORY ${checker})
    set_tests_properties(release_sbom_checker PROPERTIES FIXTURES_SETUP sbom_checker)
    add_test(NAME release_sbom_schema COMMAND ${NODE} validate.mjs ${dist_dir}/${sbom}
             WORKING_DIRECTORY ${checker})
    set_tests_properties(release_sbom_schema PROPERTIES FIXTURES_REQUIRED sbom_checker)
else()
    fn_skipped_test(release_sbom_schema "node and npm")
endif()
# The image is unpacked by its tests, which skopeo runs: without it, it alone is not.
set(image fn-${version}-oci.tar)
find_program(SKOPEO skopeo)
set(unopened "")
if(NOT SKOPEO)
    set(unopened ${image})
endif()
add_test(NAME release_sbom_contents
         COMMAND ${CMAKE_COMMAND} -DSBOM=${dist_dir}/${sbom} -DDIST=${dist_dir}
                 -DUNPACKED=${work} -DUNOPENED=${unopened} -P ${tests}/sbom.cmake)
fn_skippable(release_sbom_contents)
set_tests_properties(release_sbom_contents PROPERTIES FIXTURES_REQUIRED unpacked)
# The .buildinfo sums all but itself, SHA256SUMS and the signatures.
set(summed ${expected})
list(FILTER summed EXCLUDE REGEX "\\.(buildinfo|asc)$|^SHA256SUMS$")
add_test(NAME release_buildinfo
         COMMAND ${CMAKE_COMMAND} -DBUILDINFO=${dist_dir}/fn-${version}.buildinfo
                 -DDIST=${dist_dir} -DVERSION=${version} "-DFILES=${summed}"
                 -P ${tests}/buildinfo.cmake)

add_test(NAME release_source_builds
         COMMAND ${CMAKE_COMMAND} -DARCHIVE=${dist_dir}/fn-${version}.tar.gz -DNAME=fn-${version}
                 -DWORK=${work}/source -P ${tests}/source.cmake)

# Each package installed as its users install it, and linted; and this machine's .deb in
# Debian 11, the oldest Debian in support.
include(${tests}/package-tests.cmake)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
foreach(i RANGE ${last})
    string(JSON file GET "${manifest}" artifacts ${i} file)
    string(JSON format GET "${manifest}" artifacts ${i} format)
    string(JSON target GET "${manifest}" artifacts ${i} target)
    if("${fn_format_${format}_check}" MATCHES "^-?$") # no package, or none that installs
        continue()
    endif()
    string(JSON build GET "${manifest}" artifacts ${i} builds 0)
    fn_package_test(release_installs_${file} ${dist_dir}/${file} ${format} ${target} ${build}
                    ${work}/installed-${file})
    if(format STREQUAL "deb" AND fn_target_${target}_deb STREQUAL native)
        fn_bullseye_test(release_installs_${file}_bullseye ${dist_dir}/${file})
    endif()
endforeach()

# The release's last step made to fail as a maintainer's run may: stopped, out of space, and
# after an edit of the work tree.
foreach(mode interrupted full edited)
    add_test(NAME release_assembly_${mode}
             COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DMANIFEST=${PROJECT_BINARY_DIR}/release.json
                     -DPACKS=${PROJECT_BINARY_DIR}/packs -DWORK=${work}/assembly-${mode}
                     -DSOURCE=${PROJECT_SOURCE_DIR} -DGIT=${GIT_EXECUTABLE}
                     -P ${tests}/assemble.cmake)
    fn_skippable(release_assembly_${mode})
endforeach()

find_program(DIFFOSCOPE diffoscope)
add_test(NAME release_reproducible
         COMMAND sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DDIST=${dist_dir}
                 -DWORK=${work}/again -DDIFFOSCOPE=${DIFFOSCOPE}
                 -P ${tests}/release-twice.cmake)
set_tests_properties(release_reproducible PROPERTIES TIMEOUT 3600)
if(NOT DIFFOSCOPE)
    message(STATUS "No diffoscope: release_reproducible can only tell which files differ")
endif()

# The container image, as users get it: a platform for each target the table gives one.
set(image_work ${work}/${image}) # each platform's filesystem, for the SBOM's check
find_program(UMOCI umoci)
# Each test is added, or shown as skipped where its tools are missing.
function(image_test name)
    if(NOT SKOPEO)
        fn_skipped_test(${name} skopeo)
    elseif(name STREQUAL "release_image_runc" AND NOT UMOCI)
        fn_skipped_test(${name} umoci)
    else()
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DIMAGE=${dist_dir}/${image}
                 -DVERSION=${version} -DWORK=${work}/${name} ${ARGN} -P ${tests}/image.cmake)
        fn_skippable(${name})
    endif()
endfunction()
set(platforms "")
foreach(target IN LISTS fn_targets)
    if(NOT fn_target_${target}_image STREQUAL "-")
        list(APPEND platforms ${fn_target_${target}_image})
    endif()
endforeach()
string(REPLACE ";" "\\;" platforms "${platforms}") # one argument, its list kept
image_test(release_image_index -DMODE=index "-DPLATFORMS=${platforms}")
image_test(release_image_docker_archive -DMODE=docker)
image_test(release_image_runc -DMODE=runc)
foreach(i IN LISTS image_archives)
    string(JSON file GET "${manifest}" artifacts ${i} file)
    string(JSON platform GET "${manifest}" artifacts ${i} platform)
    string(JSON build GET "${manifest}" artifacts ${i} builds 0)
    artifact_kind(kind ${i})
    string(REPLACE "BUILD/" "${build}/" notices "${notices_${kind}}")
    string(REPLACE "/" "-" name ${platform})
    image_test(release_image_${name} -DMODE=platform -DPLATFORM=${platform}
               -DARCHIVE=${dist_dir}/${file} -DBUILD=${build} -DRUNNER=$<TARGET_FILE:fn_run_test>
               -DUNPACKED=${image_work}/${name} -DARTIFACT_SCRIPT=${tests}/artifact.cmake
               -DKIND=${kind} "-DNOTICES=${notices}")
    if(SKOPEO)
        set_tests_properties(release_image_${name} PROPERTIES FIXTURES_SETUP unpacked)
    endif()
endforeach()

# cmake --workflow takes a step killed by a signal for one that passed, and goes on: where the
# release's build was stopped, there is no release in place, and no test but the first runs.
set_tests_properties(release_files PROPERTIES FIXTURES_SETUP release)
get_property(release_tests DIRECTORY PROPERTY TESTS)
list(FILTER release_tests INCLUDE REGEX "^release_")
list(REMOVE_ITEM release_tests release_files)
set_property(TEST ${release_tests} APPEND PROPERTY FIXTURES_REQUIRED release)
