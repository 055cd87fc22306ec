# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Run at configure, when CTest's tests are added: the tests of the release's repositories, each
# with its real clients in roots of their own. Included by release.cmake, which sets tests,
# work, dist_dir, manifest and version. Each case's keys are made in a GnuPG home of its own
# (with-gnupg.sh).

# ---- The older version that the upgrade cases start from ----------------------------------
# fn 0.9.0 packed again from the build for this machine (.rpm, .deb, Arch package), into
# ${work}/old, once for every client's tests (about 6 s). The clients install this machine's
# packages: they run fn as it is.
set(fn_old_version 0.9.0)
set(fn_old_packages ${work}/old)
fn_host_target(host)
if(host)
    add_test(NAME release_old_version
             COMMAND ${CMAKE_COMMAND} -DTARGET=${host}
                     -DCPACK_CONFIG=${PROJECT_SOURCE_DIR}/build/cross-${host}/CPackConfig.cmake
                     -DOLD=${fn_old_version} -DWORK=${fn_old_packages}
                     -P ${tests}/old-release.cmake)
else()
    fn_skipped_test(release_old_version "a machine that the target table has a row for")
endif()
set_tests_properties(release_old_version PROPERTIES FIXTURES_SETUP old_version)

# ---- Each client's cases: a test for each row of repository-cases.cmake ------------------
# apt's and piuparts' in a copy of a Debian 11 (bullseye) or 13 (trixie) root, made once a
# machine by mmdebstrap (debian-root.cmake), as deb-bullseye.cmake's: a few seconds a case
# once the roots are made (some 20 s each, the first time), piuparts some 30 s; dnf's, zypper's
# and pacman's about a second each; Debian 11's dnf and zypper (rpm-repo.cmake) in a root of
# their own, made once (some 150 s), a few seconds a case. Each case's keys in a GnuPG home of
# its own.
include(${tests}/repository-cases.cmake)
fn_repository_rows(rows)
foreach(row IN LISTS rows)
    string(REPLACE "/" ";" row "${row}")
    list(GET row 0 client)
    list(GET row 1 case)
    set(name release_${client}_${case})
    fn_repository_script(script ${client})
    fn_skippable_test(${name} sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DCLIENT=${client}
                      -DCASE=${case} -DDIST=${dist_dir} -DMANIFEST=${manifest}
                      -DOLD=${fn_old_packages} -DOLD_VERSION=${fn_old_version}
                      -DWORK=${work}/${name} -P ${tests}/${script})
    fn_repository_case(${client} ${case})
    if(repository STREQUAL "old-then-release")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED old_version)
    endif()
    if(script STREQUAL "apt-repo.cmake" OR client MATCHES "_")
        # the first to run may wait for mmdebstrap, with the others
        set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    endif()
endforeach()

# Every .rpm of the release, signed by the last key, as rpm -K checks it: this machine's rpm,
# and Debian 11's (4.16).
foreach(client IN ITEMS rpm rpm_bullseye)
    fn_skippable_test(release_${client}_signatures
                      sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DCLIENT=${client}
                      -DCASE=signatures -DDIST=${dist_dir} -DMANIFEST=${manifest}
                      -DWORK=${work}/release_${client}_signatures -P ${tests}/rpm-repo.cmake)
endforeach()
set_tests_properties(release_rpm_bullseye_signatures PROPERTIES TIMEOUT 1800)
