# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The functions that add tests, for a build's suite (test/CMakeLists.txt) and for the release's,
# which adds each artifact's when ctest starts (release-artifacts.cmake): so they use the form of
# add_test that both take, and need CMAKE_COMMAND and, for a package's, targets.cmake's table.
#
# fn_skippable_test(NAME COMMAND...): a test that may end by printing a line "skipped: <why>",
# as the scripts do after every check they could make: it shows as skipped only where it passed
# too (skippable.sh); a test that fails is shown failed, whatever it printed.
#
# fn_skipped_test(NAME TOOL): a check that needs a tool this machine lacks stays in the suite,
# as skipped, and names it.
#
# fn_package_test(NAME FILE FORMAT TARGET RECORD WORK): FILE, a package of fn of FORMAT for
# TARGET (a row of targets.txt), with RECORD, what its build recorded of it, is checked by its
# format's test (formats.txt), in the folder WORK, for the machine the table names.
#
# fn_bullseye_test(NAME DEB): the .deb for this machine is installed, run and purged in Debian 11
# (deb_bullseye.py), in a root unpacked into the test's folder.

set(fn_package_tests_dir ${CMAKE_CURRENT_LIST_DIR})

function(fn_skippable_test name)
    if(DEFINED CMAKE_PROJECT_NAME) # configure, which evaluates generator expressions
        add_test(NAME ${name} COMMAND sh ${fn_package_tests_dir}/skippable.sh ${ARGN})
    else() # ctest, which takes this form alone
        add_test(${name} sh ${fn_package_tests_dir}/skippable.sh ${ARGN})
    endif()
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

function(fn_skipped_test name tool)
    fn_skippable_test(${name} ${CMAKE_COMMAND} -E echo "skipped: needs ${tool}")
endfunction()

function(fn_package_test name file format target record work)
    fn_format(check ${format} check)
    fn_skippable_test(${name} ${CMAKE_COMMAND} -DPACKAGE=${file}
                      -DARCH=${fn_target_${target}_${format}} -DRECORD=${record} -DWORK=${work}
                      ${ARGN} -P ${fn_package_tests_dir}/../${check})
endfunction()

function(fn_bullseye_test name deb)
    fn_skippable_test(${name} ${FN_PYTHON} -B ${fn_package_tests_dir}/deb_bullseye.py ${deb})
    # the first on a machine waits for mmdebstrap (fnrelease/debian_root.py), with the others
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
