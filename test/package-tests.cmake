# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The tests of a package, as its users install it, for a build or the release to add; needs
# targets.cmake's table.
#
# fn_package_test(NAME FILE FORMAT TARGET BUILD WORK): FILE, a package of fn of FORMAT for
# TARGET (a row of targets.txt), made by the build BUILD, is checked by its format's test
# (formats.txt), in the folder WORK, for the machine the table names; the .deb's test reads how
# fn is linked, the .rpm's the rpmlint filters BUILD wrote for it.
#
# fn_bullseye_test(NAME DEB): the .deb for this machine is installed, run and purged in Debian 11,
# in a root that debootstrap makes once in build/debian-bullseye, for every build of the
# checkout to share.

set(fn_package_tests_dir ${CMAKE_CURRENT_LIST_DIR})

function(fn_package_test name file format target build work)
    # one argument, its list kept
    string(REPLACE ";" "\\;" runner "${fn_target_${target}_runner}")
    set(common -DPACKAGE=${file} "-DRUNNER=${runner}" -DWORK=${work})
    find_program(LINTIAN lintian)
    find_program(RPMLINT rpmlint)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} ${common} -DARCH=${fn_target_${target}_${format}}
                     -DLINK=${fn_target_${target}_link} -DBUILD=${build} -DLINTIAN=${LINTIAN}
                     -DRPMLINT=${RPMLINT} -DRPMLINTRC=${build}/fn.rpmlintrc
                     -P ${fn_package_tests_dir}/../${fn_format_${format}_check})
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
