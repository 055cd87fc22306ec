# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's pacman repository as a user of Arch Linux meets it: pacman with a pacman.conf of
# the test's own (every path in WORK, SigLevel = Required DatabaseRequired, Server = file:// of a
# copy of DIST/arch/$arch), in an empty root, with no network (unshare -n): no key can be looked
# up. Its keyring holds the keys of the case, imported by gpg and trusted as pacman-key
# --lsign-key would make them (without the local secret key that pacman-key --init makes).
#   with-gnupg.sh cmake -DCLIENT=pacman -DCASE=... -DDIST=build/dist -DMANIFEST=release.json
#                 -DOLD=folder-of-0.9.0 -DOLD_VERSION=0.9.0 -DWORK=... -P pacman-repo.cmake
# CASE, with CLIENT a row of repository-cases.cmake, as in rpm-repo.cmake, for this machine's
# package. The test's own keys are made in FN_TEST_GNUPGHOME. Skipped without pacman or root,
# or where the manifest says the release is unsigned.

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
set(RUNNER "") # this machine's program runs here as it is
set(PACKAGE "fn from the repository")
fn_package_tool(gpg gpg)
include(${CMAKE_CURRENT_LIST_DIR}/repo-client.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(keyring "${WORK}/gnupg")
set(gpg_homes "${keyring}") # pacman's agent, stopped too

fn_repository_case(${CLIENT} ${CASE})
release_keys(pacman "arch/{machine}/fn.db.sig")
set(arch ${machine})
set(dist_repo "${DIST}/arch/${arch}")
fn_package_tool(pacman pacman-package-manager)
fn_package_tool(pacman-key pacman-package-manager)
fn_package_tool(unshare util-linux)
fn_package_root()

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

host_package(pacman release_package version)
set(repo "${WORK}/repo/${arch}")
file(COPY "${dist_repo}/" DESTINATION "${repo}")
set(old_version "")
if(repository STREQUAL "old-then-release")
    old_package(pacman old_package)
    key(old "fn's older release (test key) <old@fn.invalid>")
    file(REMOVE_RECURSE "${repo}")
    file(MAKE_DIRECTORY "${repo}")
    file(COPY "${old_package}" DESTINATION "${repo}")
    signed_repo("${repo}" ${old})
elseif(repository STREQUAL "old-alone")
    key(old "fn's retired key (test key) <old@fn.invalid>")
    signed_repo("${repo}" ${old})
elseif(repository STREQUAL "other")
    key(other "Another key (test key) <other@fn.invalid>")
    signed_repo("${repo}" ${other})
elseif(repository STREQUAL "expired")
    key(expired "An expired key (test key) <expired@fn.invalid>" 20200101T000000 1y)
    signed_repo("${repo}" ${expired} 20200601T000000)
elseif(repository MATCHES "-(changed|grown)$")
    # pacman's database is the index its signature covers, and names no other
    change_repository("${repo}/fn.db" "" "${repo}/${release_package}")
elseif(NOT repository STREQUAL "release")
    fail("pacman-repo.cmake cannot make the repository ${repository}")
endif()
# The keys pacman trusts, by fingerprint.
held_keys(held)
list(TRANSFORM held REPLACE "^release$" "${signers}")
set(trusted ${held})
configure_says()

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
if(repository STREQUAL "old-alone")
    # pacman trusts the retired key while its keyring holds it, and then deletes it as
    # docs/release.md says.
    if(failed)
        fail("pacman refuses fn signed by a key it holds:\n${log}")
    endif()
    run(${pacman} -R fn)
    run(${fn_tool_pacman-key} --gpgdir "${keyring}" --delete ${old})
    execute_process(COMMAND ${pacman} -Syy fn OUTPUT_VARIABLE log ERROR_VARIABLE log
                    RESULT_VARIABLE failed)
endif()
if(outcome STREQUAL "refuses")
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
says_all("${log}")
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
