# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# An Arch Linux package: pacman -U installs it into an empty root (a database and a pacman.conf
# of the test's own), for its machine; fn there writes fn() through the target's runner, and
# pacman -R leaves nothing of it.
#   cmake -DPACKAGE=fn-V-1-ARCH.pkg.tar.zst -DARCH=aarch64 -DRECORD=... -DWORK=... -P pacman.cmake
# RECORD names what runs fn. Skipped without pacman, or root (after the package's files and
# machine are checked).

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
fn_package_tool(pacman pacman-package-manager)

set(root "${WORK}/root")
set(db "${root}/var/lib/pacman")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${db}" "${WORK}/cache" "${WORK}/hooks")
# No repository; the package is unsigned, and this build's own, just made: pacman takes a local
# file without a signature, as Arch's own pacman.conf has it, and checks one where there is.
file(WRITE "${WORK}/pacman.conf" "[options]
Architecture = ${ARCH}
SigLevel = Never
LocalFileSigLevel = Optional
")
set(pacman ${fn_tool_pacman} --config "${WORK}/pacman.conf" --root "${root}" --dbpath "${db}"
    --cachedir "${WORK}/cache" --hookdir "${WORK}/hooks" --logfile "${WORK}/pacman.log"
    --gpgdir "${WORK}/gnupg" --noconfirm)
function(pacman_in_root)
    execute_process(COMMAND ${pacman} ${ARGN}
                    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
    if(failed)
        string(JOIN " " command ${ARGN})
        message(FATAL_ERROR "pacman ${command} failed:\n${log}")
    endif()
    set(log "${log}" PARENT_SCOPE)
endfunction()
# Its files, as pacman lists them (folders end in "/"). Only a static musl program is packed for
# pacman, so musl's notice is beside the license.
pacman_in_root(-Qlpq "${PACKAGE}")
string(REGEX MATCHALL "[^\n]*[^/\n]\n" files "${log}")
string(REPLACE "\n" "" listed "${files}")
# Named under the root, as pacman finds it: through no link.
file(REAL_PATH "${root}" real_root)
string(LENGTH "${real_root}" prefix)
set(files "")
foreach(file IN LISTS listed)
    string(FIND "${file}" "${real_root}/" at)
    if(at EQUAL 0)
        string(SUBSTRING "${file}" ${prefix} -1 file)
    endif()
    list(APPEND files "${file}")
endforeach()
set(licenses /usr/share/licenses/fn)
fn_package_expect("${PACKAGE}" "${files}" /usr/bin/fn ${licenses}/LICENSE
                  ${licenses}/third-party/musl/copyright /usr/share/man/man1/fn.1.gz)
pacman_in_root(-Qip "${PACKAGE}")
if(NOT log MATCHES "\nArchitecture +: ${ARCH}\n")
    message(FATAL_ERROR "${PACKAGE} is not for ${ARCH}:\n${log}")
endif()
# Its changelog, which pacman -Qc shows, begins with its version, as pacman spells it.
string(REGEX MATCH "\nVersion +: ([^\n]+)-[^-\n]+\n" version "${log}")
set(version "${CMAKE_MATCH_1}")
pacman_in_root(-Qcp "${PACKAGE}")
if(NOT version OR NOT log MATCHES "(^|\n)${version} \\(")
    message(FATAL_ERROR "${PACKAGE}'s changelog does not begin with its version, "
                        "${version}:\n${log}")
endif()

fn_package_root()
pacman_in_root(-U "${PACKAGE}")
pacman_in_root(-Qkk fn) # every file as the package gave it
fn_package_run("${root}/usr/bin/fn")
pacman_in_root(-R fn)
fn_package_left("${root}" "^var(/lib(/pacman(/.*)?)?)?$" left)
if(left)
    message(FATAL_ERROR "pacman -R fn left [${left}]")
endif()
message(STATUS "${PACKAGE} installs into an empty root, runs, and is removed")
fn_package_done()
