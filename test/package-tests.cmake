# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The tests of a package, as its users install it, for a build or the release to add; needs
# targets.cmake's table.
#
# fn_package_test(NAME FILE TARGET BUILD WORK): FILE, a .deb, .rpm or .pkg.tar.zst of fn for
# TARGET (a row of targets.txt), made by the build BUILD, is checked by deb.cmake, rpm.cmake or
# pacman.cmake, in the folder WORK; rpmlint reads the filters BUILD wrote for it.
#
# fn_bullseye_test(NAME DEB): the .deb for this machine is installed, run and purged in Debian 11,
# in a root that debootstrap makes once in build/debian-bullseye, for every build of the
# checkout to share.

set(fn_package_tests_dir ${CMAKE_CURRENT_LIST_DIR})

function(fn_package_test name file target build work)
    set(scripts ${fn_package_tests_dir})
    # one argument, its list kept
    string(REPLACE ";" "\\;" runner "${fn_target_${target}_runner}")
    set(common -DPACKAGE=${file} "-DRUNNER=${runner}" -DWORK=${work})
    if(file MATCHES "\\.deb$")
        find_program(LINTIAN lintian)
        set(command -DARCH=${fn_target_${target}_deb} -DLINK=${fn_target_${target}_link}
                    -DBUILD=${build} -DLINTIAN=${LINTIAN} -P ${scripts}/deb.cmake)
    elseif(file MATCHES "\\.rpm$")
        find_program(RPMLINT rpmlint)
        set(command -DARCH=${fn_target_${target}_rpm} -DRPMLINT=${RPMLINT}
                    -DRPMLINTRC=${build}/fn.rpmlintrc -P ${scripts}/rpm.cmake)
    elseif(file MATCHES "\\.pkg\\.tar\\.zst$")
        set(command -DARCH=${fn_target_${target}_pacman} -P ${scripts}/pacman.cmake)
    else()
        message(FATAL_ERROR "fn_package_test: ${file} is no package of fn's")
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${common} ${command})
    fn_skippable(${name})
endfunction()

function(fn_bullseye_test name deb)
    get_filename_component(root ${fn_package_tests_dir}/../build/debian-bullseye ABSOLUTE)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPACKAGE=${deb} -DROOT=${root}
                     -P ${fn_package_tests_dir}/deb-bullseye.cmake)
    # debootstrap fetches some 40 MB from Debian's archive, the first time
    fn_skippable(${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
