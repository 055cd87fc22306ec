# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release, for `cmake --workflow --preset dist`: every target of targets.txt and Windows is
# built (in the same folders as their own presets, so a build already made is reused), each
# artifact of this version is packed, and build/dist receives them with SHA256SUMS, and nothing
# else. Everything is packed at one time taken from the sources, under a fixed umask, time zone
# and locale, so that the same commit gives the same files whoever builds it, where and when.

include(targets)
find_package(Git QUIET)

set(dist_dir ${PROJECT_SOURCE_DIR}/build/dist)
set(packs ${PROJECT_BINARY_DIR}/packs)
file(MAKE_DIRECTORY ${packs})
set(version ${PROJECT_VERSION})

# What a release needs that this machine may lack, as the Debian packages that bring it: those
# the table names for each target (the emulators may be missing: their tests show as skipped).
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
    foreach(package IN LISTS packages)
        string(REPLACE "+" "\\+" wanted "${package}")
        string(REGEX REPLACE "^([^:]+)$" "\\1:(${native}|all)" wanted "${wanted}")
        if(NOT installed MATCHES "(^|\n)${wanted}=[^\n]* installed")
            list(APPEND lacking ${package})
        endif()
    endforeach()
endif()
foreach(need "dpkg-shlibdeps:dpkg-dev" "dpkg-query:dpkg" "rpmbuild:rpm" "git:git"
             "fakeroot:fakeroot")
    string(REPLACE ":" ";" need "${need}")
    list(GET need 0 program)
    list(GET need 1 package)
    find_program(fn_dist_${program} ${program})
    if(NOT fn_dist_${program})
        list(APPEND lacking ${package})
    endif()
endforeach()
if(lacking)
    list(JOIN lacking " " lacking)
    message(FATAL_ERROR "A release needs what this machine lacks; on Debian: "
                        "apt-get install ${lacking}")
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git)
# Compared as real paths: a checkout reached through a link is still one.
file(REAL_PATH ${PROJECT_SOURCE_DIR} real_source)
if(NOT not_git)
    file(REAL_PATH "${top}" top)
endif()
if(not_git OR NOT top STREQUAL real_source)
    message(FATAL_ERROR "The source release is made from a git checkout of fn")
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} status --porcelain
                                          --untracked-files=no
                OUTPUT_VARIABLE changed)
if(changed)
    message(WARNING "The source release is made from the last commit, which lacks these "
                    "changes:\n${changed}")
endif()

# The release's time: the last entry of the changelog, unless SOURCE_DATE_EPOCH says otherwise.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in trailers REGEX "^ -- ")
    list(GET trailers 0 trailer)
    string(REGEX REPLACE "^ -- .*  " "" changelog_date "${trailer}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "${changelog_date}" +%s
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
message(STATUS "The release's time: ${epoch}")

# The archives record each file's owner, which fakeroot makes root for any builder.
set(fixed ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=UTC LC_ALL=C
          ${fn_dist_fakeroot} sh -c "umask 022 && exec \"$@\"" fixed)

# The container image is made from the archives of the targets that have an image platform. Its
# source annotation is where the published sources are; fn has no home page yet.
set(FN_SOURCE_URL "https://example.org/fn" CACHE STRING
    "Where the sources are published, for the container image's source annotation")
set(image fn-${version}-oci.tar)
set(images "")
set(image_targets "")
set(image_builds "")

set(steps "")
set(artifacts "")
# The build whose suite runs the program of each artifact, in order ("a+b" for several, "-" for
# none).
set(artifact_builds "")
foreach(target IN LISTS fn_targets)
    set(configure -E env FN_TARGET=${target} ${CMAKE_COMMAND} --preset cross)
    set(build ${PROJECT_SOURCE_DIR}/build/cross-${target})
    set(file fn-${version}-${target}.tar.gz)
    if(target MATCHES "^([^-]+)-w64-mingw32$")
        set(file fn-${version}-${CMAKE_MATCH_1}-windows.zip)
    endif()
    # Always run: each build knows best whether it is up to date.
    add_custom_target(dist_${target}
        COMMAND ${fixed} ${CMAKE_COMMAND} ${configure} --log-level=WARNING
        COMMAND ${fixed} ${CMAKE_COMMAND} --build ${build} --target fn --config Release
        COMMAND ${fixed} ${CMAKE_CPACK_COMMAND} --config ${build}/CPackConfig.cmake -C Release
                -B ${packs}/${target}
        COMMAND ${CMAKE_COMMAND} -E copy ${packs}/${target}/${file} ${packs}/${file}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Building and packing fn for ${target}"
        VERBATIM)
    list(APPEND steps dist_${target})
    list(APPEND artifacts ${file})
    list(APPEND artifact_builds ${build})
    if(NOT fn_target_${target}_image STREQUAL "-")
        list(APPEND images "${fn_target_${target}_image}=${packs}/${file}")
        list(APPEND image_targets ${target})
        list(APPEND image_builds ${build})
    endif()
endforeach()

# This machine's packages, from this build.
set(deb fn_${version}_amd64.deb)
set(rpm fn-${version}-1.x86_64.rpm)
add_custom_target(dist_native
    COMMAND ${fixed} ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
            -C $<CONFIG> -G "DEB;RPM" -B ${packs}/native
    COMMAND ${CMAKE_COMMAND} -E copy ${packs}/native/${deb} ${packs}/native/${rpm} ${packs}
    DEPENDS fn fn_debian_docs
    COMMENT "Packing fn as a .deb and an .rpm"
    VERBATIM)
list(APPEND steps dist_native)
list(APPEND artifacts ${deb} ${rpm})
list(APPEND artifact_builds ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR})

# The container image.
list(JOIN image_builds "+" image_build)
list(APPEND artifacts ${image})
list(APPEND artifact_builds ${image_build})

# The sources, as the last commit holds them; what the release is made of, and what made it;
# then the release, signed where a key is named.
set(source fn-${version}.tar.gz)
list(APPEND artifacts ${source})
list(APPEND artifact_builds -) # no program in it
list(TRANSFORM artifacts PREPEND ${packs}/ OUTPUT_VARIABLE packed)
set(sbom fn-${version}.cdx.json)
set(buildinfo fn-${version}.buildinfo)
find_program(fn_dist_gzip gzip)
find_program(fn_dist_tar tar)
find_program(fn_dist_dpkg-deb dpkg-deb)
set(tools ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${GIT_EXECUTABLE} ${fn_dist_fakeroot}
          ${fn_dist_gzip} ${fn_dist_tar} ${fn_dist_dpkg-deb} ${fn_dist_dpkg-shlibdeps}
          ${fn_dist_rpmbuild})

set(signing_key "$ENV{FN_SIGNING_KEY}")
set(sign_source "")
set(sign_sums "")
set(signatures "")
if(signing_key)
    find_program(GPG gpg)
    if(NOT GPG)
        message(FATAL_ERROR "FN_SIGNING_KEY is set, but gpg is missing; on Debian: "
                            "apt-get install gpg")
    endif()
    message(STATUS "The release is signed by ${signing_key}")
    set(gpg ${GPG} --batch --yes --local-user ${signing_key} --armor --detach-sign)
    set(sign_source COMMAND ${gpg} --output ${packs}/${source}.asc ${packs}/${source})
    set(sign_sums COMMAND ${gpg} --output ${dist_dir}/SHA256SUMS.asc ${dist_dir}/SHA256SUMS)
    set(signatures ${source}.asc SHA256SUMS.asc)
else()
    message(STATUS "The release is not signed: FN_SIGNING_KEY names no key")
endif()

set(listed ${packed} ${packs}/${sbom} ${packs}/${buildinfo})
if(signing_key)
    list(APPEND listed ${packs}/${source}.asc)
endif()
add_custom_target(dist
    COMMAND ${fixed} ${GIT_EXECUTABLE} -c tar.umask=0022 archive --format=tar.gz
            --prefix=fn-${version}/ -o ${packs}/${source} HEAD
    ${sign_source}
    COMMAND ${fixed} ${CMAKE_COMMAND} -DOUT=${packs}/${image} -DWORK=${packs}/image
            -DVERSION=${version} -DLICENSE=${CPACK_RPM_PACKAGE_LICENSE}
            -DSOURCE_URL=${FN_SOURCE_URL} -DGIT=${GIT_EXECUTABLE} -DTAR=${fn_dist_tar}
            -DGZIP=${fn_dist_gzip} "-DIMAGES=${images}" -P ${PROJECT_SOURCE_DIR}/cmake/oci.cmake
    COMMAND ${fixed} ${CMAKE_COMMAND} -DOUT=${packs}/${sbom} -DVERSION=${version}
            -DGIT=${GIT_EXECUTABLE} -DLICENSE=${CPACK_RPM_PACKAGE_LICENSE}
            "-DFILES=${packed}" "-DBUILDS=${artifact_builds}"
            -P ${PROJECT_SOURCE_DIR}/cmake/sbom.cmake
    COMMAND ${fixed} ${CMAKE_COMMAND} -DOUT=${packs}/${buildinfo} -DVERSION=${version}
            "-DFILES=${packed};${packs}/${sbom}" "-DBUILDS=${artifact_builds}"
            "-DTOOLS=${tools}"
            -P ${PROJECT_SOURCE_DIR}/cmake/buildinfo.cmake
    COMMAND ${CMAKE_COMMAND} -DDIR=${dist_dir} "-DFILES=${listed}"
            -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
    ${sign_sums}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Writing the release to ${dist_dir}"
    VERBATIM)
add_dependencies(dist ${steps})

# The release's tests, in the test step of the dist workflow.
if(NOT BUILD_TESTING OR NOT TARGET fn_run_test)
    return()
endif()
set(tests ${PROJECT_SOURCE_DIR}/test)
set(work ${PROJECT_BINARY_DIR}/release-tests)

add_test(NAME release_files
         COMMAND ${CMAKE_COMMAND} -DMODE=release -DWORK=${dist_dir}
                 "-DFILES=${artifacts};${sbom};${buildinfo};SHA256SUMS;${signatures}"
                 -P ${tests}/layout.cmake)
find_program(SHA256SUM sha256sum)
if(SHA256SUM)
    add_test(NAME release_sha256sums COMMAND ${SHA256SUM} -c --strict SHA256SUMS
             WORKING_DIRECTORY ${dist_dir})
else()
    fn_skipped_test(release_sha256sums sha256sum)
endif()

# Each artifact as a user gets it: unpacked, its program run through the whole process suite.
foreach(file build IN ZIP_LISTS artifacts artifact_builds)
    if(build STREQUAL "-" OR file STREQUAL image)
        continue() # the sources and the image: tested below
    endif()
    add_test(NAME release_runs_${file}
             COMMAND ${CMAKE_COMMAND} -DARTIFACT=${dist_dir}/${file} -DBUILD=${build}
                     -DRUNNER=$<TARGET_FILE:fn_run_test> -DWORK=${work}/${file}
                     -DTABLE=${PROJECT_SOURCE_DIR}/cmake/licenses.txt
                     -DNOTICES_SCRIPT=${PROJECT_SOURCE_DIR}/cmake/notices.cmake
                     -P ${tests}/artifact.cmake)
    set_tests_properties(release_runs_${file} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: "
                                                        FIXTURES_SETUP unpacked)
endforeach()

# The SBOM, against the official schema (with the CycloneDX library, from the lock file) and
# against the release; the .buildinfo, against the files and this machine's packages.
find_program(NPM npm)
find_program(NODE node)
set(checker ${PROJECT_BINARY_DIR}/sbom-check)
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
add_test(NAME release_sbom_contents
         COMMAND ${CMAKE_COMMAND} -DSBOM=${dist_dir}/${sbom} -DDIST=${dist_dir}
                 -DUNPACKED=${work} -P ${tests}/sbom.cmake)
set_tests_properties(release_sbom_contents PROPERTIES FIXTURES_REQUIRED unpacked)
set(program_builds ${artifact_builds})
list(FILTER program_builds EXCLUDE REGEX "^-$|[+]")
list(REMOVE_DUPLICATES program_builds)
add_test(NAME release_buildinfo
         COMMAND ${CMAKE_COMMAND} -DBUILDINFO=${dist_dir}/${buildinfo} -DDIST=${dist_dir}
                 "-DBUILDS=${program_builds}" -P ${tests}/buildinfo.cmake)

add_test(NAME release_source_builds
         COMMAND ${CMAKE_COMMAND} -DARCHIVE=${dist_dir}/${source} -DNAME=fn-${version}
                 -DWORK=${work}/source -P ${tests}/source.cmake)

find_program(LINTIAN lintian)
if(LINTIAN)
    add_test(NAME release_lintian COMMAND ${LINTIAN} --fail-on error,warning ${dist_dir}/${deb})
else()
    fn_skipped_test(release_lintian lintian)
endif()
find_program(RPMLINT rpmlint)
if(RPMLINT)
    add_test(NAME release_rpmlint
             COMMAND ${RPMLINT} -r ${PROJECT_SOURCE_DIR}/packaging/fn.rpmlintrc ${dist_dir}/${rpm})
    set_tests_properties(release_rpmlint PROPERTIES
                         PASS_REGULAR_EXPRESSION " 0 errors, 0 warnings")
else()
    fn_skipped_test(release_rpmlint rpmlint)
endif()

find_program(DIFFOSCOPE diffoscope)
add_test(NAME release_reproducible
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DDIST=${dist_dir}
                 -DWORK=${work}/again -DDIFFOSCOPE=${DIFFOSCOPE}
                 -P ${tests}/release-twice.cmake)
set_tests_properties(release_reproducible PROPERTIES TIMEOUT 3600)
if(NOT DIFFOSCOPE)
    message(STATUS "No diffoscope: release_reproducible can only tell which files differ")
endif()

# The container image, as users get it.
set(image_work ${work}/${image}) # each platform's filesystem, for the SBOM's check
find_program(SKOPEO skopeo)
find_program(UMOCI umoci)
if(SKOPEO)
    set(platforms "")
    foreach(target IN LISTS image_targets)
        list(APPEND platforms ${fn_target_${target}_image})
    endforeach()
    add_test(NAME release_image_index
             COMMAND ${CMAKE_COMMAND} -DMODE=index -DIMAGE=${dist_dir}/${image}
                     -DVERSION=${version} -DWORK=${work}/image-index "-DPLATFORMS=${platforms}"
                     -P ${tests}/image.cmake)
    add_test(NAME release_image_docker_archive
             COMMAND ${CMAKE_COMMAND} -DMODE=docker -DIMAGE=${dist_dir}/${image}
                     -DVERSION=${version} -DWORK=${work}/image-docker -P ${tests}/image.cmake)
    foreach(target build IN ZIP_LISTS image_targets image_builds)
        set(platform ${fn_target_${target}_image})
        string(REPLACE "/" "-" name ${platform})
        add_test(NAME release_image_${name}
                 COMMAND ${CMAKE_COMMAND} -DMODE=platform -DIMAGE=${dist_dir}/${image}
                         -DVERSION=${version} -DWORK=${work}/image-${name}
                         -DPLATFORM=${platform} -DARCHIVE=${dist_dir}/fn-${version}-${target}.tar.gz
                         -DBUILD=${build} -DRUNNER=$<TARGET_FILE:fn_run_test>
                         -DUNPACKED=${image_work}/${name} -DARTIFACT_SCRIPT=${tests}/artifact.cmake
                         -DTABLE=${PROJECT_SOURCE_DIR}/cmake/licenses.txt
                         -DNOTICES_SCRIPT=${PROJECT_SOURCE_DIR}/cmake/notices.cmake
                         -P ${tests}/image.cmake)
        set_tests_properties(release_image_${name} PROPERTIES
                             SKIP_REGULAR_EXPRESSION "skipped: " FIXTURES_SETUP unpacked)
    endforeach()
    if(UMOCI)
        add_test(NAME release_image_runc
                 COMMAND ${CMAKE_COMMAND} -DMODE=runc -DIMAGE=${dist_dir}/${image}
                         -DVERSION=${version} -DWORK=${work}/image-runc -P ${tests}/image.cmake)
        set_tests_properties(release_image_runc PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
    else()
        fn_skipped_test(release_image_runc umoci)
    endif()
else()
    fn_skipped_test(release_image_index skopeo)
endif()
