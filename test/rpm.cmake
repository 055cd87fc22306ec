# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A target's .rpm: marked with its machine's RPM name, requiring nothing but old rpm features,
# installed by rpm --root into an empty root, which has no C library, with its dependencies
# checked; fn there writes fn() through the target's runner, rpm -e leaves nothing of it, and
# rpmlint passes it.
#   cmake -DPACKAGE=fn-V-1.ARCH.rpm -DARCH=aarch64 -DRECORD=fn-V-1.ARCH.rpm.json -DWORK=...
#         [-DKEYRING=<keyring>.asc] -P rpm.cmake
# RECORD names what runs fn and the filters that rpmlint takes for the package. Skipped without
# rpm, root, the emulator or rpmlint, after what it could check.

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
fn_package_tool(rpm rpm)
set(rpm ${fn_tool_rpm})
# rpm reads the package's path as a glob.
fn_safe_path(package "${PACKAGE}" "${fn_unsafe_for_shell}")
if(NOT package)
    set(package "${PACKAGE}")
endif()

execute_process(COMMAND ${rpm} -qp --qf "%{NAME} %{ARCH}\n" --requires "${package}"
                OUTPUT_VARIABLE requires COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" requires "${requires}")
# Its changelog's newest entry is this version and release, as rpmlint wants it.
execute_process(COMMAND ${rpm} -qp --qf "%{VERSION}-%{RELEASE}\n[%{CHANGELOGNAME}\n]" "${package}"
                OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^([^\n]+)\n[^\n]+ - ([^\n]+)\n" top "${changes}")
if(NOT top OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR "${PACKAGE}: its changelog does not begin with its version:\n${changes}")
endif()
list(POP_FRONT requires header)
if(NOT header STREQUAL "fn ${ARCH}")
    message(FATAL_ERROR "${PACKAGE} is [${header}], not fn for ${ARCH}")
endif()
# Only features that rpm has had since 4.6, so the oldest rpm in support (RHEL 8's 4.14) takes it;
# and a pre-release's "~", since 4.10.
set(features CompressedFileNames|FileDigests|PayloadFilesHavePrefix|TildeInVersions)
list(FILTER requires EXCLUDE REGEX "^rpmlib\\((${features})\\) ")
if(requires)
    message(FATAL_ERROR "${PACKAGE} requires [${requires}]: a system without them cannot "
                        "install it")
endif()
# Its files, and the folders it owns, as rpm lists them: none that the system owns. Only a
# static musl program is packed as an .rpm, so musl's notice is beside the license.
execute_process(COMMAND ${rpm} -qp --list "${package}" OUTPUT_VARIABLE files
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" files "${files}")
set(licenses /usr/share/licenses/fn)
fn_package_expect("${PACKAGE}" "${files}" /usr/bin/fn /usr/share/doc/fn
                  /usr/share/doc/fn/README.md ${licenses} ${licenses}/LICENSE
                  ${licenses}/third-party ${licenses}/third-party/musl
                  ${licenses}/third-party/musl/copyright /usr/share/man/man1/fn.1.gz)
find_program(RPMLINT rpmlint)
fn_package_program(rpmlintrc lint)
if(RPMLINT)
    # A signed package (KEYRING: the keys that signed it) is checked with the keys in an rpm
    # database of the test's own, and without the filter for an unsigned one.
    set(environment "")
    if(KEYRING)
        file(MAKE_DIRECTORY "${WORK}/lint")
        file(WRITE "${WORK}/lint/.rpmmacros" "%_dbpath ${WORK}/lint/rpmdb\n")
        set(environment ${CMAKE_COMMAND} -E env HOME=${WORK}/lint)
        execute_process(COMMAND ${environment} ${rpm} --import "${KEYRING}"
                        COMMAND_ERROR_IS_FATAL ANY)
        file(STRINGS "${rpmlintrc}" filters REGEX "^[^#]")
        list(FILTER filters EXCLUDE REGEX "\"no-signature\"")
        list(JOIN filters "\n" filters)
        set(rpmlintrc "${WORK}/lint/fn.rpmlintrc")
        file(WRITE "${rpmlintrc}" "${filters}\n")
    endif()
    # Given as it is: rpmlint takes any path, but no file whose name does not end in .rpm.
    execute_process(COMMAND ${environment} ${RPMLINT} -r "${rpmlintrc}" "${PACKAGE}"
                    OUTPUT_VARIABLE lint ERROR_VARIABLE lint)
    if(NOT lint MATCHES " 1 packages and 0 [a-z]+ checked; 0 errors, 0 warnings")
        message(FATAL_ERROR "rpmlint fails ${PACKAGE}:\n${lint}")
    endif()
    message(STATUS "rpmlint passes ${PACKAGE}")
else()
    fn_package_skip("needs rpmlint")
endif()
fn_package_root()
set(root "${WORK}/root")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${root}")
function(rpm_in_root)
    execute_process(COMMAND ${rpm} --root "${root}" --dbpath /var/lib/rpm ${ARGN}
                    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
    if(failed)
        string(JOIN " " command ${ARGN})
        message(FATAL_ERROR "rpm --root ${command} failed:\n${log}")
    endif()
endfunction()
rpm_in_root(--initdb)
execute_process(COMMAND ${rpm} --eval %{_arch} OUTPUT_VARIABLE native
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(foreign "")
if(NOT ARCH STREQUAL native)
    set(foreign --ignorearch) # the runner runs what this machine cannot
endif()
rpm_in_root(-i ${foreign} "${package}")
rpm_in_root(-V fn) # every file as the package gave it
fn_package_run("${root}/usr/bin/fn")
rpm_in_root(-e fn)
# The database where RPM distributions keep it, rather than where Debian's rpm does.
fn_package_left("${root}" "^var(/lib(/rpm(/.*)?)?)?$" left)
if(left)
    message(FATAL_ERROR "rpm -e fn left [${left}]")
endif()
message(STATUS "${PACKAGE} installs into an empty root, runs, and is removed")

fn_package_done()
