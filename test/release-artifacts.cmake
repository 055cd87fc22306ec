# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's tests of each artifact, added in ctest as it starts, from the manifest the
# release's build wrote: included by the file release.cmake generates, which sets CMAKE_COMMAND, FN_PYTHON,
# manifest, dist, work, packs_dir (where the targets' builds packed), tests, version, skopeo,
# runner and native (this machine's Debian architecture). Where no release was made, there is no
# manifest, and only release_files runs, to fail.
#   release_runs_FILE        every artifact that holds a program, as a user unpacks it: the
#                            notices its kind must carry, and the whole process suite
#   release_signed_FILE      every .rpm, signed: its build's package but for the signature
#   release_installs_FILE    every package installed as its users install it, and this machine's
#                            .deb in Debian 11 too
#   release_image_PLATFORM   each platform of the image: its program and notices
#   release_keyring_lintian  the keyring's package, of a signed release, as lintian checks it

if(NOT EXISTS "${manifest}")
    return()
endif()
cmake_policy(VERSION 3.25) # ctest reads this under none: IN_LIST, among others
include(${tests}/../cmake/repository-layout.cmake) # the target table, fn_repository_keyring
include(${tests}/../cmake/json.cmake)
file(READ "${manifest}" release)
fn_manifest_signing_keys(signed "${manifest}") # signed or not, as the release was configured
fn_manifest_file(image "${release}" oci)
fn_manifest_match(keyring_asc "${release}" keyring "[.]asc$")
file(MAKE_DIRECTORY "${work}/records")

# The notices a program of each kind must carry, as NOTICE=the file whose text it is: those of
# the C library the link puts into it. Glibc is linked dynamically, and its start files need none.
# musl is built from Debian's source package: its notice is that package's, from what was fetched
# of the version the build recorded.
set(notices_glibc "")
set(notices_musl "third-party/musl/copyright=FETCHED/musl_VERSION.debian.tar.xz!debian/copyright")
set(notices_mingw third-party/mingw-w64/copyright=/usr/share/doc/mingw-w64-common/copyright)
set(notices_wasi third-party/wasi-libc/copyright=/usr/share/doc/wasi-libc/copyright)

include(${tests}/add-tests.cmake)
# release_test(NAME COMMAND...): a test of the release, shown as skipped when it says so.
set(added "")
function(release_test name)
    fn_skippable_test(${name} ${ARGN})
    set(added ${added} ${name} PARENT_SCOPE)
endfunction()

string(JSON artifacts GET "${release}" artifacts)
fn_json_get_objects(artifacts "${artifacts}")
foreach(artifact IN LISTS artifacts)
    string(JSON file GET "${artifact}" file)
    string(JSON format GET "${artifact}" format)
    string(JSON target GET "${artifact}" target)
    string(JSON platform GET "${artifact}" platform)
    string(JSON programs LENGTH "${artifact}" programs)
    if(format STREQUAL "oci" OR programs EQUAL 0)
        continue() # the image: by platform, below; the rest hold no program
    endif()
    set(record "${work}/records/${file}.json")
    file(WRITE "${record}" "${artifact}\n")
    string(JSON kind GET "${artifact}" programs 0 kind)
    set(notices "${notices_${kind}}")
    if(kind STREQUAL "musl")
        string(JSON fetched GET "${artifact}" programs 0 sources 0 fetched)
        string(JSON musl_version GET "${artifact}" programs 0 sources 0 version)
        string(REPLACE "VERSION" "${musl_version}" notices "${notices}")
        string(REPLACE "FETCHED" "${fetched}" notices "${notices}")
    endif()
    fn_format(licenses ${format} license)
    fn_format(check ${format} check)
    release_test(release_runs_${file}
                 ${FN_PYTHON} -B ${tests}/artifact.py --artifact=${dist}/${file}
                 --license=${licenses} --record=${record} --notices=${notices} --runner=${runner}
                 --work=${work}/${file})
    set_tests_properties(release_runs_${file} PROPERTIES FIXTURES_SETUP unpacked)

    if(NOT check STREQUAL "-")
        set(keyring "")
        if(signed)
            set(keyring -DKEYRING=${dist}/${keyring_asc})
        endif()
        fn_package_test(release_installs_${file} ${dist}/${file} ${format} ${target} ${record}
                        ${work}/installed-${file} ${keyring})
        list(APPEND added release_installs_${file})
    endif()
    # Signed, an .rpm is the package its build packed but for its signature.
    if(format STREQUAL "rpm" AND NOT signed)
        fn_skipped_test(release_signed_${file} "a signed release (FN_SIGNING_KEY)")
        list(APPEND added release_signed_${file})
    elseif(format STREQUAL "rpm")
        release_test(release_signed_${file} ${FN_PYTHON} -B ${tests}/rpm_signature.py
                     ${dist}/${file} ${packs_dir}/${target}/unsigned/${file})
    endif()
    if(format STREQUAL "deb" AND fn_target_${target}_deb STREQUAL native)
        fn_bullseye_test(release_installs_${file}_bullseye ${dist}/${file})
        list(APPEND added release_installs_${file}_bullseye)
    endif()

    if(platform)
        string(REPLACE "/" "-" name ${platform})
        if(NOT skopeo)
            fn_skipped_test(release_image_${name} skopeo)
            list(APPEND added release_image_${name})
            continue()
        endif()
        release_test(release_image_${name}
                     ${CMAKE_COMMAND} -DIMAGE=${dist}/${image} -DVERSION=${version}
                     -DWORK=${work}/release_image_${name} -DMODE=platform -DPLATFORM=${platform}
                     -DARCHIVE=${dist}/${file} -DRECORD=${record} -DRUNNER=${runner}
                     -DUNPACKED=${work}/${image}/${name} -DPYTHON=${FN_PYTHON}
                     -DARTIFACT_SCRIPT=${tests}/artifact.py
                     -DNOTICES=${notices} -P ${tests}/image.cmake)
        set_tests_properties(release_image_${name} PROPERTIES FIXTURES_SETUP unpacked)
    endif()
endforeach()

# The keyring's package, which only a signed release has.
fn_manifest_match(keyring_deb "${release}" repository "/${fn_repository_keyring}_[^/]*[.]deb$")
if(NOT lintian)
    fn_skipped_test(release_keyring_lintian lintian)
elseif(NOT signed)
    fn_skippable_test(release_keyring_lintian ${CMAKE_COMMAND} -E echo
                      "skipped: the release is unsigned, and has no keyring package")
elseif(NOT keyring_deb)
    add_test(release_keyring_lintian sh -c "echo \"$1\"; exit 1" -
             "The release is signed, but its manifest names no keyring package")
else()
    add_test(release_keyring_lintian ${lintian} --fail-on error,warning ${dist}/${keyring_deb})
endif()
list(APPEND added release_keyring_lintian)

# Only where the release was made: release_files is the fixture of every test of it.
if(added)
    set_tests_properties(${added} PROPERTIES FIXTURES_REQUIRED release)
endif()
