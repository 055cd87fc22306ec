# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run at configure, when CTest's tests are added: the tests of the release's repositories, each
# with its real clients in roots of their own. Included by release.cmake, which sets tests,
# work, dist_dir, manifest and version. Each case's keys are made in a GnuPG home of its own
# (with-gnupg.sh).

if(NOT FN_PYTHON)
    message(FATAL_ERROR "The release's tests read their cases with Debian's python3 (Debian: "
                        "python3)")
endif()
set(fn_client_python ${FN_PYTHON} -B)
if(NOT COMMAND fn_packed_files)
    include(${PROJECT_SOURCE_DIR}/cmake/artifacts.cmake)
endif()

# ---- The older version that the upgrade cases start from ----------------------------------
# fn 0.9.0 packed again from the build for this machine (.rpm, .deb, Arch package), into
# ${work}/old, once for every client's tests (about 6 s). The clients install this machine's
# packages: they run fn as it is. What the clients are given of this machine's row of the
# target table and of fn 0.9.0 is written once, in ${work}/clients.args, which each client's
# script reads as @FILE (fnrelease/repo_client.py); the release and its manifest are named on
# each test's command, where the faults' test finds them to give a copy's instead.
set(fn_old_version 0.9.0)
set(fn_old_packages ${work}/old)
set(fn_client_args ${work}/clients.args)
set(facts --old=${fn_old_packages} --old-version=${fn_old_version})
fn_host_target(host)
if(host)
    list(APPEND facts --target=${host})
    fn_packed_files(old_packs ${fn_old_version} ${host})
    # old_release.py packs the formats that have their license among their files (not the
    # archives), each spelling the version as its format does
    set(old_release --cpack=${CMAKE_CPACK_COMMAND} --old=${fn_old_version}
        --cpack-config=${PROJECT_SOURCE_DIR}/build/cross-${host}/CPackConfig.cmake
        --work=${fn_old_packages})
    foreach(pair IN LISTS old_packs)
        string(REGEX REPLACE "=.*" "" format "${pair}")
        list(APPEND facts --old-package=${pair} --machine=${format}=${fn_target_${host}_${format}})
        fn_version_for(spelled ${format})
        list(APPEND facts --version=${format}=${spelled})
        fn_format(licenses ${format} license)
        fn_format(packer ${format} packer)
        if(NOT licenses STREQUAL "-")
            string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
            list(APPEND old_release --pack=${packer}=${file})
        endif()
    endforeach()
    foreach(format IN LISTS fn_formats ITEMS source)
        fn_version_for(spelled ${format})
        fn_version_for(old ${format} ${fn_old_version})
        list(APPEND old_release --spelled=${spelled}=${old})
    endforeach()
    add_test(NAME release_old_version
             COMMAND ${fn_client_python} ${tests}/old_release.py ${old_release})
else()
    fn_skipped_test(release_old_version "a machine that the target table has a row for")
endif()
set_tests_properties(release_old_version PROPERTIES FIXTURES_SETUP old_version)
list(JOIN facts "\n" facts)
file(WRITE ${fn_client_args} "${facts}\n")

# ---- Each client's cases: a test for each row of repository-cases.txt ---------------------
# apt's and piuparts' in a copy of a Debian 11 (bullseye) or 13 (trixie) root, made once a
# machine by mmdebstrap (fnrelease/debian_root.py), as deb_bullseye.py's: a few seconds a case
# once the roots are made (some 20 s each, the first time), piuparts some 30 s; dnf's, zypper's
# and pacman's about a second each; Debian 11's dnf and zypper (rpm_repo.py) in a root of
# their own, made once (some 150 s), a few seconds a case. Each case's keys in a GnuPG home of
# its own. The table is read by its one reader, which lists CLIENT CASE SCRIPT REPOSITORY.
execute_process(COMMAND ${fn_client_python} -m fnrelease.repository_cases --list
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE rows ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The cases of the repositories cannot be read:\n${said}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tests}/repository-cases.txt)
string(REGEX MATCHALL "[^\n]+" rows "${rows}")
foreach(row IN LISTS rows)
    string(REPLACE " " ";" row "${row}")
    list(POP_FRONT row client case script repository)
    set(name release_${client}_${case})
    fn_skippable_test(${name} sh ${tests}/with-gnupg.sh ${fn_client_python} ${tests}/${script}
                      @${fn_client_args} --dist=${dist_dir} --manifest=${manifest}
                      --client=${client} --case=${case} --work=${work}/${name})
    if(repository STREQUAL "old-then-release")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED old_version)
    endif()
    if(client MATCHES "_")
        # the first to run may wait for mmdebstrap, with the others
        set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    endif()
endforeach()

# Every .rpm of the release, signed by the last key, as rpm -K checks it: this machine's rpm,
# and Debian 11's (4.16).
foreach(client IN ITEMS rpm rpm_bullseye)
    fn_skippable_test(release_${client}_signatures
                      sh ${tests}/with-gnupg.sh ${fn_client_python} ${tests}/rpm_repo.py
                      @${fn_client_args} --dist=${dist_dir} --manifest=${manifest}
                      --client=${client} --case=signatures
                      --work=${work}/release_${client}_signatures)
endforeach()
set_tests_properties(release_rpm_bullseye_signatures PROPERTIES TIMEOUT 1800)
