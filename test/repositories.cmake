# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's repositories, each with its real clients in roots of their own: included by
# release.cmake, whose tests, work and dist_dir it uses.

# --- apt ------------------------------------------------------------------------------------
# release_apt_CASE_SUITE: the cases of apt-repo.cmake in a copy of a Debian 11 (bullseye) and a
# Debian 13 (trixie) root, made once by debootstrap in the checkout's build/ and shared with
# deb-bullseye.cmake; piuparts' test in bullseye alone. Each case takes a few seconds once the
# roots are made (some 40 s each, the first time); piuparts some 30 s.
set(apt_cases install upgrade other-key index-changed deb-changed deb-grown expired
    rotation-first rotation-second keyring-upgrade)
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
                         -P ${tests}/apt-repo.cmake)
        fn_skippable(${name})
        # the first to run may wait for debootstrap, with the others
        set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    endforeach()
endforeach()
# --- end of apt ------------------------------------------------------------------------------
