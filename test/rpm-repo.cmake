# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's rpm repository as dnf (--installroot) and zypper (--root) users meet it: the
# release's fn.repo, its baseurl pointed at a copy of DIST/rpm over file://, the key imported as
# the README says (rpm --import of the keyring's .asc), each client with a configuration of the
# test's own, in an empty root, with no network (unshare -n): nothing can fetch a key. The
# clients are this machine's, or with CLIENT dnf_SUITE, zypper_SUITE or rpm_SUITE those of a
# Debian root of SUITE (debian-root.cmake, with rpm, dnf and zypper), unpacked into WORK and run
# there by chroot, where WORK and DIST are bound at their own paths: a path means the same
# files to the client and to the test.
#   with-gnupg.sh cmake -DCLIENT=dnf|zypper|dnf_SUITE|zypper_SUITE -DCASE=... -DDIST=build/dist
#                 -DMANIFEST=release.json -DOLD=folder-of-0.9.0 -DWORK=... -P rpm-repo.cmake
#   with-gnupg.sh cmake -DCLIENT=rpm|rpm_SUITE -DCASE=signatures -DDIST=... -DMANIFEST=...
#                 -DWORK=... -P rpm-repo.cmake
# CASE, with CLIENT a row of repository-cases.cmake: what the repository is, which keys the
# client holds, and what the client must do and say. The packages are this machine's (the
# target table's row for it); OLD holds fn 0.9.0's (old-release.cmake). The test's own keys (an
# older release's, another, an expired one) are made in FN_TEST_GNUPGHOME. Skipped without the
# client or root, or the Debian root (mmdebstrap, Debian's archive), or where the manifest says
# the release is unsigned.

include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
set(RUNNER "") # this machine's program runs here as it is
set(PACKAGE "fn from the repository")
fn_package_tool(gpg gpg)
include(${CMAKE_CURRENT_LIST_DIR}/repo-client.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp")

set(program ${CLIENT}) # dnf, zypper or rpm
set(suite "")
if(CLIENT MATCHES "^([a-z]+)_(.+)$")
    set(program ${CMAKE_MATCH_1})
    set(suite ${CMAKE_MATCH_2})
endif()
if(NOT program STREQUAL "rpm")
    fn_repository_case(${CLIENT} ${CASE})
endif()
release_keys(rpm rpm/repodata/repomd.xml.asc)
string(SUBSTRING "${second}" 24 16 second_id) # as zypper shows it
string(SUBSTRING "${second}" 32 8 second_short) # as dnf does
string(REGEX REPLACE "(........)" "\\1 " second_spaced "${second}") # as zypper offers it
string(STRIP "${second_spaced}" second_spaced)

# The clients: this machine's, or the Debian root's, each fn_tool_* then a command that runs it
# there (as root, with no network), WORK and DIST bound in the root at their own paths.
set(inside "") # where the clients' own files are: the Debian root, or this machine's /
if(suite)
    include(${CMAKE_CURRENT_LIST_DIR}/debian-root.cmake)
    fn_package_tool(chroot coreutils)
    fn_package_tool(unshare util-linux)
    fn_package_tool(mount mount)
    fn_package_root()
    fn_debian_root(${suite} inside UNPACK "${WORK}/debian" PACKAGES rpm dnf zypper)
    if(NOT inside)
        message("skipped: ${fn_debian_root_skipped}")
        return()
    endif()
    file(MAKE_DIRECTORY "${inside}${WORK}" "${inside}${DIST}")
    set(in_root ${fn_tool_unshare} -n -m sh -c [[
root=$1 work=$2 dist=$3 && shift 3 &&
mount --bind "$work" "$root$work" && mount --bind "$dist" "$root$dist" &&
exec chroot "$root" /usr/bin/env PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"]]
        sh "${inside}" "${WORK}" "${DIST}")
    foreach(tool IN ITEMS rpm rpmbuild dnf zypper)
        if(NOT EXISTS "${inside}/usr/bin/${tool}")
            fail("Debian ${suite}'s root has no /usr/bin/${tool}")
        endif()
        set(fn_tool_${tool} ${in_root} /usr/bin/${tool})
    endforeach()
endif()

# signed_repo(DIR KEY [FAKED-TIME]): every .rpm of DIR signed by KEY alone, the repository's
# metadata made and its repomd.xml signed by KEY (at that time).
function(signed_repo dir key)
    set(faked "")
    set(faked_rpm "")
    if(ARGC GREATER 2)
        set(faked --faked-system-time ${ARGV2})
        set(faked_rpm --define "_gpg_sign_cmd_extra_args --faked-system-time ${ARGV2}")
    endif()
    file(GLOB rpms "${dir}/*.rpm")
    file(REMOVE_RECURSE "${dir}/repodata")
    # Debian's rpm calls gpg gpg2, which Debian does not have.
    run(${RPMSIGN} --define "__gpg ${fn_tool_gpg}" --define "_gpg_path ${home}"
        --define "_gpg_name ${key}" ${faked_rpm} --addsign ${rpms})
    run(${CREATEREPO} --quiet "${dir}")
    run(${gpg} ${faked} -u ${key} --armor --detach-sign -o "${dir}/repodata/repomd.xml.asc"
        "${dir}/repodata/repomd.xml")
endfunction()

# Every .rpm of the release, here and beside the other files, passes rpm -K with the keyring
# imported into a database of its own; without it, or changed, it does not.
if(program STREQUAL "rpm")
    if(NOT suite)
        fn_package_tool(rpm rpm)
    endif()
    file(READ "${MANIFEST}" manifest)
    fn_manifest_artifacts(packed "${manifest}" rpm)
    set(rpms "")
    foreach(i IN LISTS packed)
        string(JSON file GET "${manifest}" artifacts ${i} file)
        list(APPEND rpms "${DIST}/${file}" "${DIST}/rpm/${file}")
    endforeach()
    if(NOT rpms)
        fail("The manifest names no .rpm")
    endif()
    set(db --dbpath "${WORK}/rpmdb")
    run(${fn_tool_rpm} ${db} --initdb)
    foreach(rpm IN LISTS rpms)
        execute_process(COMMAND ${fn_tool_rpm} ${db} -K "${rpm}" OUTPUT_VARIABLE out
                        ERROR_VARIABLE out)
        if(NOT out MATCHES ": digests SIGNATURES NOT OK\n$")
            fail("rpm -K without the key does not refuse ${rpm}:\n${out}")
        endif()
    endforeach()
    run(${fn_tool_rpm} ${db} --import "${DIST}/${keyring_asc}")
    foreach(rpm IN LISTS rpms)
        run(${fn_tool_rpm} ${db} -K "${rpm}")
        if(NOT out MATCHES ": digests signatures OK\n$")
            fail("rpm -K does not pass ${rpm}:\n${out}")
        endif()
        # the signature is the last key's (rpm keeps one)
        run(${fn_tool_rpm} ${db} -Kv "${rpm}")
        string(TOLOWER "${second}" id)
        string(SUBSTRING "${id}" 32 8 id)
        if(NOT out MATCHES "Header V4 [^\n]*Signature, key ID ${id}: OK")
            fail("${rpm} is not signed by the release's last key, ${second}:\n${out}")
        endif()
    endforeach()
    list(GET rpms 0 rpm)
    file(COPY_FILE "${rpm}" "${WORK}/changed.rpm")
    file(APPEND "${WORK}/changed.rpm" "x")
    execute_process(COMMAND ${fn_tool_rpm} ${db} -K "${WORK}/changed.rpm" OUTPUT_VARIABLE out
                    ERROR_VARIABLE out RESULT_VARIABLE failed)
    if(NOT failed OR NOT out MATCHES "NOT OK")
        fail("rpm -K passes a changed copy of ${rpm}:\n${out}")
    endif()
    list(LENGTH rpms count)
    stop_agents()
    execute_process(COMMAND ${fn_tool_rpm} --version OUTPUT_VARIABLE said)
    string(STRIP "${said}" said)
    message(STATUS "rpm -K (${said}) passes the ${count} .rpm files of the release with its "
                   "keyring, signed by ${second}, and refuses them without it, or changed")
    return()
endif()

if(NOT suite)
    fn_package_tool(${program} ${program})
    fn_package_tool(rpm rpm)
    fn_package_tool(rpmbuild rpm)
endif()
fn_package_tool(unshare util-linux)
fn_package_root()
host_package(rpm release_rpm version)
if(repository MATCHES "^(old-then-release|other|expired|old-alone)$")
    find_program(RPMSIGN rpmsign)
    find_program(CREATEREPO createrepo_c)
    if(NOT RPMSIGN OR NOT CREATEREPO)
        message("skipped: needs rpmsign and createrepo_c (Debian: rpm, createrepo-c)")
        return()
    endif()
endif()

# The repository, at WORK/repo, and the keys the client holds, in WORK/keys.asc.
set(repo "${WORK}/repo")
file(COPY "${DIST}/rpm/" DESTINATION "${repo}")
set(old_version "")
if(repository STREQUAL "old-then-release")
    old_package(rpm old_rpm)
    key(old "fn's older release (test key) <old@fn.invalid>")
    file(REMOVE_RECURSE "${repo}")
    file(MAKE_DIRECTORY "${repo}")
    file(COPY "${old_rpm}" DESTINATION "${repo}")
    signed_repo("${repo}" ${old})
elseif(repository STREQUAL "old-alone")
    key(old "fn's retired key (test key) <old@fn.invalid>")
    signed_repo("${repo}" ${old})
    string(SUBSTRING "${old}" 24 16 old_id)
elseif(repository STREQUAL "other")
    key(other "Another key (test key) <other@fn.invalid>")
    signed_repo("${repo}" ${other})
    string(SUBSTRING "${other}" 24 16 other)
elseif(repository STREQUAL "expired")
    key(expired "An expired key (test key) <expired@fn.invalid>" 20200101T000000 1y)
    signed_repo("${repo}" ${expired} 20200601T000000)
elseif(repository MATCHES "-(changed|grown)$")
    change_repository("${repo}/repodata/repomd.xml" "${repo}/repodata/*primary.xml.gz"
                      "${repo}/${release_rpm}")
elseif(NOT repository STREQUAL "release")
    fail("rpm-repo.cmake cannot make the repository ${repository}")
endif()
set(held "")
if(keys STREQUAL "repomd-key")
    if(NOT program STREQUAL "zypper")
        fail("${CLIENT} takes no key from repodata/repomd.xml.key (${CASE})")
    endif()
else()
    held_keys(held)
endif()
set(keyring "")
foreach(key IN LISTS held)
    if(key STREQUAL "release")
        file(READ "${DIST}/${keyring_asc}" out)
    else()
        run(${gpg} --armor --export ${key})
    endif()
    string(APPEND keyring "${out}")
endforeach()
file(WRITE "${WORK}/keys.asc" "${keyring}")
configure_says()

# The release's fn.repo, pointed at the copy, and the configurations of the test's own: the
# rpm database where RPM distributions have it (Debian's rpm keeps it in ~/.rpmdb), zypp's
# logs and locks in WORK.
set(root "${WORK}/root")
file(MAKE_DIRECTORY "${root}" "${WORK}/repos.d")
file(READ "${DIST}/fn.repo" repo_file)
string(REGEX REPLACE "([][+.^$()|?*\\\\])" "\\\\\\1" asc "${keyring_asc}")
set(expected "^\\[fn\\]\nname=fn\nbaseurl=[^\n]+/rpm\nenabled=1\ngpgcheck=1\nrepo_gpgcheck=1\n\
gpgkey=[^\n]+/${asc}\nskip_if_unavailable=False\nmetadata_expire=6h\n$")
if(NOT repo_file MATCHES "${expected}")
    fail("fn.repo should match ${expected}, and is\n${repo_file}")
endif()
string(REGEX REPLACE "\nbaseurl=[^\n]*" "\nbaseurl=file://${repo}" repo_file "${repo_file}")
# offer(KEYRING): fn.repo's gpgkey= offers KEYRING.
function(offer keyring)
    string(REGEX REPLACE "\ngpgkey=[^\n]*" "\ngpgkey=file://${keyring}" offered "${repo_file}")
    file(WRITE "${WORK}/repos.d/fn.repo" "${offered}")
endfunction()
# The client holds KEYS, and fn.repo's gpgkey= offers the same; but while the release's keys
# rotate, it offers the release's keyring as published, which holds both.
if(keys MATCHES "^(first|second)$")
    offer("${DIST}/${keyring_asc}")
elseif(keys STREQUAL "repomd-key")
    string(REGEX REPLACE "\ngpgkey=[^\n]*" "" offered "${repo_file}")
    file(WRITE "${WORK}/repos.d/fn.repo" "${offered}")
else()
    offer("${WORK}/keys.asc")
endif()
file(WRITE "${WORK}/home/.rpmmacros" "%_dbpath /var/lib/rpm\n")
# dnf reads this machine's dnf.conf as it is (Debian's skips a repository it cannot use, where
# Fedora's fails): what fn's repository needs, fn.repo says itself.
set(dnf_conf /etc/dnf/dnf.conf)
if(NOT EXISTS "${inside}${dnf_conf}")
    set(dnf_conf "${WORK}/dnf.conf")
    file(WRITE "${dnf_conf}" "[main]\n")
endif()
file(WRITE "${WORK}/zypp.conf" "[main]\n")
file(WRITE "${WORK}/zypper.conf" "[main]\n")
set(environment env HOME=${WORK}/home LC_ALL=C TMPDIR=${WORK}/tmp ZYPP_CONF=${WORK}/zypp.conf
    ZYPP_LOGFILE=${WORK}/zypp.log ZYPP_LOCKFILE_ROOT=${WORK} ${fn_tool_unshare} -n)
set(rpm ${environment} ${fn_tool_rpm} --root "${root}")
set(install install fn)
set(remove remove fn)
if(program STREQUAL "dnf")
    set(client ${environment} ${fn_tool_dnf} -c "${dnf_conf}" --installroot "${root}"
        --releasever 1 -y --setopt=reposdir=${WORK}/repos.d --setopt=install_weak_deps=False)
    set(upgrade upgrade --refresh)
else()
    set(client ${environment} ${fn_tool_zypper} --config "${WORK}/zypper.conf" --root "${root}"
        --non-interactive)
    if(keys STREQUAL "repomd-key")
        list(APPEND client --gpg-auto-import-keys)
    endif()
    set(upgrade update)
endif()

# An empty root's database holds a package: zypper cannot read one that holds none (libsolv's
# rpmdb2solv fails, once fn is removed).
file(WRITE "${WORK}/stub/root.rpmbuild" "Name: test-root
Version: 1
Release: 1
Summary: The installed system of an empty root
License: MIT
BuildArch: noarch
%description
Keeps the rpm database of a test's root from being empty.
%files
")
run(${environment} ${fn_tool_rpmbuild} --define "_topdir ${WORK}/stub" --define "_rpmdir ${WORK}/stub"
    --define "_build_name_fmt test-root.rpm" -bb "${WORK}/stub/root.rpmbuild")
run(${rpm} -i "${WORK}/stub/test-root.rpm")

# As the README has it: the key, then the repository, then fn.
if(held)
    run(${rpm} --import "${WORK}/keys.asc")
endif()
if(program STREQUAL "zypper")
    run(${client} addrepo "${WORK}/repos.d/fn.repo")
endif()
execute_process(COMMAND ${client} ${install} OUTPUT_VARIABLE log ERROR_VARIABLE log
                RESULT_VARIABLE failed)
if(repository STREQUAL "old-alone")
    # The client trusts the retired key while it holds it, and then removes it as
    # docs/release.md says: its gpg-pubkey package, and the client's metadata (dnf's with the
    # keys it keeps for it); the published keyring no longer offers it.
    if(failed)
        fail("${CLIENT} refuses fn signed by a key it holds:\n${log}")
    endif()
    run(${client} ${remove})
    string(TOLOWER "${old}" id)
    string(SUBSTRING "${id}" 32 8 id)
    run(${rpm} -q gpg-pubkey --qf "%{NAME}-%{VERSION}-%{RELEASE}\n")
    string(REGEX MATCH "gpg-pubkey-${id}-[0-9a-f]+" pubkey "${out}")
    if(NOT pubkey)
        fail("rpm holds no gpg-pubkey-${id}-* of the retired key:\n${out}")
    endif()
    run(${rpm} -e ${pubkey})
    if(program STREQUAL "dnf")
        # dnf checks repomd.xml with keys of its own, kept beside its cache
        run(${client} clean all)
        file(GLOB pubrings LIST_DIRECTORIES true "${root}/var/cache/dnf/fn-*/pubring")
        stop_agents()
        file(REMOVE_RECURSE ${pubrings})
    else()
        run(${client} clean --all)
    endif()
    offer("${DIST}/${keyring_asc}")
    execute_process(COMMAND ${client} ${install} OUTPUT_VARIABLE log ERROR_VARIABLE log
                    RESULT_VARIABLE failed)
endif()
if(outcome STREQUAL "refuses")
    # a refusal is an error wherever dnf.conf would skip the repository, as this machine's may
    if(log MATCHES "Ignoring repositories: fn")
        fail("${CLIENT} skips the repository it refuses, and exits ${failed}:\n${log}")
    endif()
    refused(${CLIENT} ${rpm} -q fn)
endif()
if(failed)
    fail("${CLIENT} ${install} failed:\n${log}")
endif()
set(wanted ${version})
if(old_version)
    set(wanted ${old_version})
endif()
run(${rpm} -q --qf "%{VERSION}" fn)
if(NOT out STREQUAL wanted)
    fail("${CLIENT} installed fn ${out}, not ${wanted}:\n${log}")
endif()
fn_package_run("${root}/usr/bin/fn")
if(old_version)
    # The release in the old one's place, at the same address.
    file(REMOVE_RECURSE "${repo}")
    file(COPY "${DIST}/rpm/" DESTINATION "${repo}")
    if(program STREQUAL "zypper")
        run(${client} refresh)
    endif()
    execute_process(COMMAND ${client} ${upgrade} OUTPUT_VARIABLE log ERROR_VARIABLE log
                    RESULT_VARIABLE failed)
    run(${rpm} -q --qf "%{VERSION}" fn)
    if(failed OR NOT out STREQUAL version)
        fail("${CLIENT} ${upgrade} left fn ${out}, not ${version}:\n${log}")
    endif()
    run(${rpm} -V fn)
    fn_package_run("${root}/usr/bin/fn")
endif()
says_all("${log}")
run(${client} ${remove})
run(${rpm} -qa --qf "%{NAME}\n")
if(out MATCHES "(^|\n)fn\n" OR NOT out MATCHES "(^|\n)test-root\n")
    fail("${CLIENT} ${remove} left fn installed")
endif()
# What the clients keep of their own: the database, caches, logs, their configuration.
set(kept "var/(lib|cache|log)/[^/]*(dnf|rpm|zypp|hawkey)[^/]*(/.*)?|var(/(lib|cache|log))?")
fn_package_left("${root}" "^(${kept}|etc/(dnf|zypp)(/.*)?|etc|run(/.*)?)$" left)
if(left)
    fail("${CLIENT} ${remove} left [${left}]")
endif()
stop_agents()
if(old_version)
    set(old_version " (upgraded from ${old_version})")
endif()
message(STATUS "${CLIENT} (${CASE}) installs fn ${version}${old_version}, it writes fn(), and "
               "removes it, leaving nothing: ${said}")
fn_package_done()
