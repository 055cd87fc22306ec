# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The functions that add tests, for a build's suite (test/CMakeLists.txt) and for the release's,
# which adds each artifact's when ctest starts (release-artifacts.cmake): so they use the form of
# add_test that both take, and need CMAKE_COMMAND, FN_PYTHON (Debian's python3, which runs the
# test scripts of this folder) and, for a package's, targets.cmake's table.
#
# fn_skippable_test(NAME COMMAND...): a test that may end by printing a line "skipped: <why>",
# as the scripts do after every check they could make: it shows as skipped only where it passed
# too (skippable.sh); a test that fails is shown failed, whatever it printed.
#
# fn_skipped_test(NAME TOOL): a check that needs a tool this machine lacks stays in the suite,
# as skipped, and names it.
#
# fn_python_test(NAME SCRIPT ARGS...): SCRIPT, a path in the tree (test/X.py), run by FN_PYTHON
# as fn_skippable_test runs a test; without that python3, skipped.
#
# fn_package_test(NAME FILE FORMAT TARGET RECORD WORK [-DKEY=VALUE...]): FILE, a package of fn of
# FORMAT for TARGET (a row of targets.txt), with RECORD, what its build recorded of it, is
# checked by its format's test (formats.txt), in the folder WORK, for the machine the table
# names; each -DKEY=VALUE is handed on as --key=value (KEYRING: the keys that signed it).
#
# fn_bullseye_test(NAME DEB): the .deb for this machine is installed, run and purged in Debian 11
# (deb_bullseye.py), in a root unpacked into the test's folder.

set(fn_package_tests_dir ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(fn_package_tests_tree ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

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

function(fn_python_test name script)
    if(FN_PYTHON)
        fn_skippable_test(${name} ${FN_PYTHON} -B ${fn_package_tests_tree}/${script} ${ARGN})
    else()
        fn_skipped_test(${name} "Debian's python3 (/usr/bin/python3)")
    endif()
endfunction()

function(fn_package_test name file format target record work)
    fn_format(check ${format} check)
    set(settings "")
    foreach(setting IN LISTS ARGN)
        if(NOT setting MATCHES "^-D([A-Z_]+)=(.*)$")
            message(FATAL_ERROR "fn_package_test: ${setting} is not -DKEY=VALUE")
        endif()
        string(TOLOWER "${CMAKE_MATCH_1}" key)
        list(APPEND settings "--${key}=${CMAKE_MATCH_2}")
    endforeach()
    fn_python_test(${name} ${check} --package=${file} --arch=${fn_target_${target}_${format}}
                   --record=${record} --work=${work} ${settings})
endfunction()

function(fn_bullseye_test name deb)
    fn_python_test(${name} test/deb_bullseye.py ${deb})
    # the first on a machine waits for mmdebstrap (fnrelease/debian_root.py), with the others
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
endfunction()
