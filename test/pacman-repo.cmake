# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's pacman repository as a user of Arch Linux meets it: pacman with a pacman.conf of
# the test's own (every path in WORK, SigLevel = Required DatabaseRequired, Server = file:// of a
# copy of DIST/arch/$arch), in an empty root, with no network (unshare -n): no key can be looked
# up. Its keyring holds the keys of the case, imported by gpg and trusted as pacman-key
# --lsign-key would make them (without the local secret key that pacman-key --init makes).
#   with-gnupg.sh cmake -DCASE=... -DDIST=build/dist -DOLD=folder-of-0.9.0 -DWORK=...
#                 -P pacman-repo.cmake
# CASE, a row of the table below, as in rpm-repo.cmake. The test's own keys are made in
# FN_TEST_GNUPGHOME. Skipped without pacman, root, or a signed release.

# CASE            repository          keys
set(cases
    "install         release             release"
    "upgrade         old-then-release    release+old"
    "other_key       other               release"
    "db_edited       db                  release"
    "package_edited  package             release"
    "expired_key     expired             expired"
    "rotation_first  release             first"
    "rotation_second release             second")
set(pacman_install installs "installing fn")
set(pacman_upgrade installs "upgrading fn")
# The client's own words for each refusal (LC_ALL=C). Without the network, an unknown key
# cannot be fetched: pacman asks to, and fails.
set(pacman_other_key refuses "error: fn: key \"@other@\" is unknown")
set(pacman_db_edited refuses "error: fn: signature from \"[^\"]*\" is invalid")
# the package's checksum, in the signed database, is checked before its signature
set(pacman_package_edited refuses "invalid or corrupted package \\(checksum\\)")
set(pacman_expired_key refuses "error: fn: signature from \"[^\"]*\" is unknown trust")
# Each signature of the database must be by a key it knows: holding one of the two is not enough.
set(pacman_rotation_first refuses "error: fn: key \"@second@\" is unknown")
set(pacman_rotation_second refuses "error: fn: key \"@first@\" is unknown")

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
set(RUNNER "") # the release's x86_64 program runs here as it is
set(PACKAGE "fn from the repository")
fn_package_tool(gpg gpg)
include(${CMAKE_CURRENT_LIST_DIR}/repo-client.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(keyring "${WORK}/gnupg")
set(gpg_homes "${keyring}") # pacman's agent, stopped too

set(arch x86_64)
set(dist_repo "${DIST}/arch/${arch}")
if(NOT EXISTS "${dist_repo}/fn.db.sig")
    message("skipped: the release is unsigned")
    return()
endif()
case_row(pacman "No case ${CASE}")
fn_package_tool(pacman pacman-package-manager)
fn_package_tool(unshare util-linux)
fn_package_root()

release_keys("${dist_repo}/fn.db.sig")
run(${gpg} --with-colons --import-options show-only --import "${DIST}/fn-archive-keyring.asc")
string(REGEX MATCHALL "\nfpr:+[0-9A-F]+:" release "\n${out}")
list(TRANSFORM release REPLACE "[^0-9A-F]" "")
# fingerprints, by what they end with
foreach(name first second)
    foreach(fpr IN LISTS release)
        if(fpr MATCHES "${${name}}$")
            set(${name} ${fpr})
        endif()
    endforeach()
endforeach()

# signed_repo(DIR KEY [FAKED-TIME]): the packages of DIR signed by KEY, the database made with
# their signatures in it (repo-add), and signed by KEY, as plain files.
function(signed_repo dir key)
    set(faked "")
    if(ARGC GREATER 2)
        set(faked --faked-system-time ${ARGV2})
    endif()
    file(GLOB packages "${dir}/*.pkg.tar.zst")
    file(GLOB old "${dir}/*.sig" "${dir}/fn.*")
    if(old)
        file(REMOVE ${old})
    endif()
    foreach(package IN LISTS packages)
        run(${gpg} ${faked} -u ${key} --detach-sign -o "${package}.sig" "${package}")
    endforeach()
    run(repo-add --quiet "${dir}/fn.db.tar.gz" ${packages})
    foreach(name db files)
        file(REMOVE "${dir}/fn.${name}")
        file(RENAME "${dir}/fn.${name}.tar.gz" "${dir}/fn.${name}")
        run(${gpg} ${faked} -u ${key} --detach-sign -o "${dir}/fn.${name}.sig" "${dir}/fn.${name}")
    endforeach()
endfunction()

file(GLOB release_package "${dist_repo}/fn-*-1-${arch}.pkg.tar.zst")
string(REGEX REPLACE ".*/fn-(.*)-1-${arch}\\.pkg\\.tar\\.zst$" "\\1" version "${release_package}")
set(repo "${WORK}/repo/${arch}")
file(COPY "${dist_repo}/" DESTINATION "${repo}")
set(trusted ${release})
set(old_version "")
if(repository STREQUAL "old-then-release")
    file(GLOB old_package "${OLD}/fn-*-1-${arch}.pkg.tar.zst")
    if(NOT old_package)
        fail("No older fn in ${OLD}")
    endif()
    string(REGEX REPLACE ".*/fn-(.*)-1-${arch}\\.pkg\\.tar\\.zst$" "\\1" old_version
           "${old_package}")
    key(old "fn's older release (test key) <old@fn.invalid>")
    file(REMOVE_RECURSE "${repo}")
    file(MAKE_DIRECTORY "${repo}")
    file(COPY "${old_package}" DESTINATION "${repo}")
    signed_repo("${repo}" ${old})
    list(APPEND trusted ${old})
elseif(repository STREQUAL "other")
    key(other "Another key (test key) <other@fn.invalid>")
    signed_repo("${repo}" ${other})
elseif(repository STREQUAL "expired")
    key(expired "An expired key (test key) <expired@fn.invalid>" 20200101T000000 1y)
    signed_repo("${repo}" ${expired} 20200601T000000)
    set(trusted ${expired})
elseif(repository STREQUAL "db")
    # fn's description changed in the database, which is packed again
    file(MAKE_DIRECTORY "${WORK}/db")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${repo}/fn.db"
                    WORKING_DIRECTORY "${WORK}/db" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB desc "${WORK}/db/*/desc")
    file(READ "${desc}" text)
    string(REGEX REPLACE "%DESC%\n[^\n]*" "%DESC%\nchanged" text "${text}")
    file(WRITE "${desc}" "${text}")
    file(GLOB entries RELATIVE "${WORK}/db" "${WORK}/db/*")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cfz "${repo}/fn.db" ${entries}
                    WORKING_DIRECTORY "${WORK}/db" COMMAND_ERROR_IS_FATAL ANY)
elseif(repository STREQUAL "package")
    # its last byte changed: the same size, which pacman would check first
    set(package "${repo}/fn-${version}-1-${arch}.pkg.tar.zst")
    file(SIZE "${package}" size)
    math(EXPR last "${size} - 1")
    file(READ "${package}" byte OFFSET ${last} HEX)
    if(byte STREQUAL "78")
        file(WRITE "${WORK}/byte" "y")
    else()
        file(WRITE "${WORK}/byte" "x")
    endif()
    run(dd "of=${package}" bs=1 seek=${last} conv=notrunc status=none INPUT_FILE "${WORK}/byte")
endif()
if(keys MATCHES "^(first|second)$")
    set(trusted ${${keys}})
endif()

string(CONFIGURE "${expected}" expected @ONLY)

# The keyring, in the format pacman reads (pubring.gpg).
file(MAKE_DIRECTORY "${keyring}")
file(CHMOD "${keyring}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(TOUCH "${keyring}/pubring.gpg")
set(ownertrust "")
foreach(fpr IN LISTS trusted)
    run(${gpg} --armor --export ${fpr})
    file(WRITE "${WORK}/key.asc" "${out}")
    run(${fn_tool_gpg} --homedir "${keyring}" --batch --quiet --import "${WORK}/key.asc")
    string(APPEND ownertrust "${fpr}:6:\n")
endforeach()
file(WRITE "${WORK}/ownertrust" "${ownertrust}")
run(${fn_tool_gpg} --homedir "${keyring}" --batch --quiet --import-ownertrust "${WORK}/ownertrust")

set(root "${WORK}/root")
set(db "${root}/var/lib/pacman")
file(MAKE_DIRECTORY "${db}" "${WORK}/cache" "${WORK}/hooks")
file(WRITE "${WORK}/pacman.conf" "[options]
RootDir = ${root}
DBPath = ${db}
CacheDir = ${WORK}/cache
LogFile = ${WORK}/pacman.log
GPGDir = ${keyring}
HookDir = ${WORK}/hooks
Architecture = ${arch}
SigLevel = Required DatabaseRequired

[fn]
Server = file://${WORK}/repo/$arch
")
set(pacman env LC_ALL=C ${fn_tool_unshare} -n ${fn_tool_pacman} --config "${WORK}/pacman.conf"
    --noconfirm)

execute_process(COMMAND ${pacman} -Syy fn OUTPUT_VARIABLE log ERROR_VARIABLE log
                RESULT_VARIABLE failed)
if(outcome STREQUAL "refuses")
    string(REGEX MATCHALL "error: [^\n]*" said "${log}")
    list(JOIN said " / " said)
    refused(pacman ${pacman} -Q fn)
endif()
if(failed)
    fail("pacman -Syy fn failed:\n${log}")
endif()
set(wanted ${version})
if(old_version)
    set(wanted ${old_version})
endif()
run(${pacman} -Q fn)
if(NOT out STREQUAL "fn ${wanted}-1\n")
    fail("pacman installed [${out}], not fn ${wanted}-1:\n${log}")
endif()
fn_package_run("${root}/usr/bin/fn")
if(old_version)
    # The release in the old one's place, at the same address.
    file(REMOVE_RECURSE "${repo}")
    file(COPY "${dist_repo}/" DESTINATION "${repo}")
    # -yy: the release's files are older than the old ones this test made, which a server's
    # dates would make pacman skip
    execute_process(COMMAND ${pacman} -Syyu OUTPUT_VARIABLE log ERROR_VARIABLE log
                    RESULT_VARIABLE failed)
    run(${pacman} -Q fn)
    if(failed OR NOT out STREQUAL "fn ${version}-1\n")
        fail("pacman -Syyu left [${out}], not fn ${version}-1:\n${log}")
    endif()
    fn_package_run("${root}/usr/bin/fn")
endif()
run(${pacman} -Qkk fn)
if(NOT log MATCHES "${expected}")
    fail("pacman does not say [${expected}]:\n${log}")
endif()
run(${pacman} -R fn)
fn_package_left("${root}" "^var(/lib(/pacman(/.*)?)?)?$" left)
if(left)
    fail("pacman -R fn left [${left}]")
endif()
stop_agents()
if(old_version)
    set(old_version " (upgraded from ${old_version})")
endif()
message(STATUS "pacman (${CASE}) installs fn ${version}${old_version}, it writes fn(), and "
               "removes it, leaving nothing")
fn_package_done()
