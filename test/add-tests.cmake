# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The functions that add tests, for a build's suite (test/CMakeLists.txt) and for the release's,
# which adds each artifact's when ctest starts (release-artifacts.cmake): so they use the form of
# add_test that both take, and need CMAKE_COMMAND and, for a package's, targets.cmake's table.
#
# fn_skipped_test(NAME TOOL): a check that needs a tool this machine lacks stays in the suite,
# as skipped, and names it.
#
# fn_skippable(NAME...): a test that prints a line "skipped: <why>" shows as skipped, whatever
# its exit status: the scripts print it as the last thing they do, after every check they could
# make.
#
# fn_package_test(NAME FILE FORMAT TARGET RECORD WORK): FILE, a package of fn of FORMAT for
# TARGET (a row of targets.txt), with RECORD, what its build recorded of it, is checked by its
# format's test (formats.txt), in the folder WORK, for the machine the table names.
#
# fn_bullseye_test(NAME DEB): the .deb for this machine is installed, run and purged in Debian 11
# (deb-bullseye.cmake).

set(fn_package_tests_dir ${CMAKE_CURRENT_LIST_DIR})

function(fn_skipped_test name tool)
    add_test(${name} ${CMAKE_COMMAND} -E echo "skipped: needs ${tool}")
    fn_skippable(${name})
endfunction()

function(fn_skippable)
    set_tests_properties(${ARGN} PROPERTIES SKIP_REGULAR_EXPRESSION "(^|\n)skipped: ")
endfunction()

function(fn_package_test name file format target record work)
    add_test(${name} ${CMAKE_COMMAND} -DPACKAGE=${file} -DARCH=${fn_target_${target}_${format}}
             -DRECORD=${record} -DWORK=${work} ${ARGN}
             -P ${fn_package_tests_dir}/../${fn_format_${format}_check})
    fn_skippable(${name})
endfunction()

function(fn_bullseye_test name deb)
    add_test(${name} ${CMAKE_COMMAND} -DPACKAGE=${deb}
             -P ${fn_package_tests_dir}/deb-bullseye.cmake)
    # debootstrap fetches some 40 MB from Debian's archive, the first time
    fn_skippable(${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
