# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's repositories, each with its real clients in roots of their own: included by
# release.cmake, which sets tests, work, dist_dir and version. Each case's keys are made in a
# GnuPG home of its own (with-gnupg.sh).

# ---- The older version that the upgrade cases start from ----------------------------------
# fn 0.9.0 packed again from the x86_64-linux-musl build (.rpm, .deb, Arch package), into
# ${work}/old, once for every client's tests (about 6 s).
set(fn_old_version 0.9.0)
set(fn_old_packages ${work}/old)
add_test(NAME release_old_version
         COMMAND ${CMAKE_COMMAND}
                 -DCPACK_CONFIG=${PROJECT_SOURCE_DIR}/build/cross-x86_64-linux-musl/CPackConfig.cmake
                 -DOLD=${fn_old_version} -DWORK=${fn_old_packages}
                 -P ${tests}/old-release.cmake)
set_tests_properties(release_old_version PROPERTIES FIXTURES_SETUP old_version)

# ---- apt: the apt repository (apt-repo.cmake) ------------------------------------------------
# release_apt_CASE_SUITE: the cases of apt-repo.cmake in a copy of a Debian 11 (bullseye) and a
# Debian 13 (trixie) root, made once by debootstrap in the checkout's build/ and shared with
# deb-bullseye.cmake; piuparts' test in bullseye alone. Each case takes a few seconds once the
# roots are made (some 40 s each, the first time); piuparts some 30 s.
set(apt_cases install upgrade other_key index_changed deb_changed deb_grown expired
    rotation_first rotation_second keyring_upgrade)
foreach(suite bullseye trixie)
    set(cases ${apt_cases})
    if(suite STREQUAL "bullseye")
        list(APPEND cases piuparts)
    endif()
    foreach(case IN LISTS cases)
        set(name release_apt_${case}_${suite})
        add_test(NAME ${name}
                 COMMAND sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DDIST=${dist_dir}
                         -DWORK=${work}/${name} -DSUITE=${suite} -DCASE=${case}
                         -DOLD=${fn_old_packages} -DOLD_VERSION=${fn_old_version}
                         -P ${tests}/apt-repo.cmake)
        fn_skippable(${name})
        if(case MATCHES "^(upgrade|piuparts)$")
            set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED old_version)
        endif()
        # the first to run may wait for debootstrap, with the others
        set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    endforeach()
endforeach()
# ---- end of apt -----------------------------------------------------------------------------

# ---- dnf, zypper and rpm: the rpm repository (rpm-repo.cmake) -------------------------------
# Each case about a second; the test's keys in a GnuPG home of its own (with-gnupg.sh).
set(rpm_repo_cases install upgrade other_key repomd_edited primary_edited package_edited
    expired_key rotation_first rotation_second)
foreach(client dnf zypper)
    foreach(case IN LISTS rpm_repo_cases)
        set(name release_${client}_${case})
        add_test(NAME ${name}
                 COMMAND sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DCLIENT=${client}
                         -DCASE=${case} -DDIST=${dist_dir} -DOLD=${fn_old_packages}
                         -DWORK=${work}/${name} -P ${tests}/rpm-repo.cmake)
        fn_skippable(${name})
        if(case STREQUAL "upgrade")
            set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED old_version)
        endif()
    endforeach()
endforeach()
add_test(NAME release_rpm_signatures
         COMMAND sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DCLIENT=rpm -DCASE=signatures
                 -DDIST=${dist_dir} -DWORK=${work}/release_rpm_signatures
                 -P ${tests}/rpm-repo.cmake)
fn_skippable(release_rpm_signatures)
# ---- end of dnf, zypper and rpm -------------------------------------------------------------

# ---- pacman: the Arch Linux repository (pacman-repo.cmake) ----------------------------------
# Each case under a second.
foreach(case install upgrade other_key db_edited package_edited expired_key rotation_first
             rotation_second)
    set(name release_pacman_${case})
    add_test(NAME ${name}
             COMMAND sh ${tests}/with-gnupg.sh ${CMAKE_COMMAND} -DCASE=${case}
                     -DDIST=${dist_dir} -DOLD=${fn_old_packages} -DWORK=${work}/${name}
                     -P ${tests}/pacman-repo.cmake)
    fn_skippable(${name})
    if(case STREQUAL "upgrade")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED old_version)
    endif()
endforeach()
# ---- end of pacman -------------------------------------------------------------------------
