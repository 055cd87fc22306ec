# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's apt repository as users of Debian 11 (bullseye) and 13 (trixie) meet it: apt in
# a minimal root of SUITE unpacked into WORK from the tarball that debian-root.cmake keeps in
# the user's cache, run as root in a chroot without the network, the repository copied into the
# root and named by file:///srv/fn/apt; or piuparts' install, upgrade and purge test, from the
# tarball itself. CLIENT (apt_SUITE or piuparts_SUITE) and CASE are a row of
# repository-cases.cmake, whose repository and keys are made here:
#   install (release, release)      the key and fn.sources put where the README says, apt-get
#                                   update, apt-get install fn and the keyring, fn writes
#                                   fn(), and apt-get purge leaves none of their files
#   release, first or second        a client that holds only one of the release's keys
#   release, old-keyring            the keyring's package 0.9.0 with only the first key, then
#                                   apt-get upgrade brings the release's keyring with all
#   old-then-release                fn 0.9.0 (OLD, from old-release.cmake), served from a
#                                   repository that apt-ftparchive indexes and the test signs
#                                   with a key of its own, then the release uploaded in its
#                                   place: apt-get upgrade brings it
#   old-alone, release+old          a key of the test's own trusted beside the release's, which
#                                   signs alone: installed; then the keyring as published in
#                                   its place, and the lists gone: refused
#   other, expired, old-alone,      refused: apt-get update fails (with --error-on=any) where
#   signed-index-*, index-*,        the index itself is not as signed, apt-get install for all,
#   package-*                       installing nothing
# CTest runs it, through with-gnupg.sh (FN_TEST_GNUPGHOME, the home of the test's own keys):
#   cmake -DCLIENT=apt_SUITE|piuparts_SUITE -DCASE=... -DDIST=build/dist -DMANIFEST=release.json
#         -DWORK=... -DOLD=... -DOLD_VERSION=0.9.0 [-DMIRROR=...] -P apt-repo.cmake
# Skipped without root, or where the root is missing and cannot be made (no mmdebstrap, or
# Debian's archive out of reach), or where the manifest says the release is unsigned.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian-root.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/repository-layout.cmake) # keyring, pool
set(keyring_package ${fn_repository_keyring})
set(installed_key /usr/share/keyrings/${fn_repository_keyring}.pgp) # where fn.sources says

if(NOT CLIENT MATCHES "^(apt|piuparts)_(.+)$" OR NOT DIST OR NOT WORK OR NOT MANIFEST)
    message(FATAL_ERROR "usage: cmake -DCLIENT=apt_SUITE|piuparts_SUITE -DCASE=... -DDIST=... "
                        "-DMANIFEST=... -DWORK=... -P apt-repo.cmake")
endif()
set(SUITE ${CMAKE_MATCH_2})
fn_package_tool(gpg gpg)
include(${CMAKE_CURRENT_LIST_DIR}/repo-client.cmake)
fn_repository_case(${CLIENT} ${CASE})
fn_package_tool(chroot coreutils)
fn_package_tool(unshare util-linux)
fn_package_tool(dpkg-deb dpkg)
fn_package_tool(apt-ftparchive apt-utils)
if(CLIENT MATCHES "^piuparts_")
    fn_package_tool(piuparts piuparts)
endif()
fn_package_root()

set(apt ${DIST}/apt)
release_keys(deb apt/dists/stable/InRelease)
set(keys_held ${keys})
set(keys ${signers}) # in the keyring's order: the first is the one being retired
list(LENGTH keys count)
set(arch ${machine}) # the root's, which mmdebstrap made for this machine

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(root "")
set(tarball "")
if(CLIENT MATCHES "^piuparts_")
    fn_debian_root(${SUITE} tarball)
else()
    fn_debian_root(${SUITE} root UNPACK "${WORK}/root")
endif()
if(NOT root AND NOT tarball)
    message("skipped: ${fn_debian_root_skipped}")
    return()
endif()
# in_root(VAR COMMAND...): run in the root, with nothing of this machine's environment, no
# network and nothing to read: VAR is what it wrote, VAR_failed its status; WORK/apt.log
# gathers what every command wrote.
function(in_root var)
    execute_process(COMMAND ${fn_tool_unshare} -n ${fn_tool_chroot} "${root}"
                            env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C HOME=/root
                            DEBIAN_FRONTEND=noninteractive ${ARGN}
                    INPUT_FILE /dev/null OUTPUT_VARIABLE out ERROR_VARIABLE out
                    RESULT_VARIABLE failed)
    file(APPEND "${WORK}/apt.log" "${out}") # what the row says is looked for here
    set(${var} "${out}" PARENT_SCOPE)
    set(${var}_failed "${failed}" PARENT_SCOPE)
endfunction()
# must(COMMAND...): in the root, and it must pass.
function(must)
    in_root(out ${ARGN})
    if(out_failed)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "in ${SUITE}, ${command} fails:\n${out}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

# Only the test's repositories are sources; a failed update exits 0 where earlier lists are good,
# unless told otherwise (apt 2.1.16 and later).
if(NOT CLIENT MATCHES "^piuparts_")
    file(WRITE "${root}/etc/apt/sources.list" "")
    file(GLOB debian_sources "${root}/etc/apt/sources.list.d/*")
    if(debian_sources)
        file(REMOVE ${debian_sources})
    endif()
    in_root(out apt-get update --error-on=any)
    set(update apt-get update)
    if(NOT out_failed)
        list(APPEND update --error-on=any)
    endif()
endif()
# The conffile fn.sources the test points at its copy would otherwise stop dpkg for a question.
set(apt_get apt-get -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)

host_package(deb deb version)
set(debs "${DIST}/${fn_repository_pool}/fn/${deb}")
file(READ "${MANIFEST}" manifest)
fn_manifest_match(keyring_deb "${manifest}" repository "/${keyring_package}_[^/]*[.]deb$")
if(NOT keyring_deb)
    message(FATAL_ERROR "The manifest names no ${keyring_package} package")
endif()
set(keyring_deb "${DIST}/${keyring_deb}")
foreach(file IN ITEMS "${debs}" "${keyring_deb}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "The repository lacks [${file}], which the manifest names")
    endif()
endforeach()
set(old_version ${OLD_VERSION})

# serve(FOLDER): FOLDER, an apt repository, is what /srv/fn/apt now holds, as after an upload.
function(serve folder)
    file(REMOVE_RECURSE "${root}/srv/fn")
    file(MAKE_DIRECTORY "${root}/srv/fn")
    execute_process(COMMAND cp -R "${folder}" "${root}/srv/fn/apt" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot copy ${folder} into the root")
    endif()
endfunction()
# client(KEYRING...): the key and the source installed as the README says, the key being the
# files KEYRING, one after the other, and the source the release's fn.sources, which must name
# the repository, pointed at the copy.
function(client)
    set(keyring "${root}${installed_key}")
    execute_process(COMMAND cat ${ARGN} OUTPUT_FILE "${keyring}")
    file(READ "${DIST}/fn.sources" sources)
    set(expected "^Types: deb\nURIs: [^\n]+/apt\nSuites: stable\nComponents: main\nSigned-By: \
${installed_key}\n$")
    if(NOT sources MATCHES "${expected}")
        message(FATAL_ERROR "fn.sources should match ${expected}, and is\n${sources}")
    endif()
    string(REGEX REPLACE "\nURIs: [^\n]+\n" "\nURIs: file:///srv/fn/apt\n" sources "${sources}")
    file(WRITE "${root}/etc/apt/sources.list.d/fn.sources" "${sources}")
endfunction()
# status(VAR PACKAGE): VAR is the package's version where it is installed, else empty.
function(status var package)
    in_root(out dpkg-query -W -f=\${Status}|\${Version} ${package})
    set(${var} "" PARENT_SCOPE)
    if(out MATCHES "^install ok installed\\|(.+)$")
        set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()
function(expect_version package want)
    status(have ${package})
    if(NOT have STREQUAL want)
        message(FATAL_ERROR "in ${SUITE}, ${package} should be ${want} and is [${have}]")
    endif()
endfunction()
# runs(): the installed fn writes exactly fn().
function(runs)
    set(RUNNER ${fn_tool_chroot} "${root}")
    set(PACKAGE "fn ${version} in ${SUITE}")
    fn_package_run(/usr/bin/fn)
endfunction()

# sign(FOLDER FPR [TIME]): FOLDER's Release signed anew, as InRelease and Release.gpg, by the
# test's key FPR, as at TIME where given.
function(sign folder fpr)
    set(at "")
    if(ARGN)
        set(at --faked-system-time ${ARGN})
    endif()
    set(release "${folder}/dists/stable/Release")
    file(REMOVE "${folder}/dists/stable/InRelease" "${folder}/dists/stable/Release.gpg")
    run(${gpg} ${at} --local-user ${fpr}! --digest-algo SHA512 --clearsign
        -o "${folder}/dists/stable/InRelease" "${release}")
    run(${gpg} ${at} --local-user ${fpr}! --digest-algo SHA512 --armor --detach-sign
        -o "${folder}/dists/stable/Release.gpg" "${release}")
endfunction()
# release_key(N): WORK/key-N.pgp is the release's key N (from 1) alone.
function(release_key n)
    math(EXPR i "${n} - 1")
    list(GET keys ${i} fpr)
    run(${gpg} --import "${DIST}/${keyring_pgp}")
    run(${gpg} --output "${WORK}/key-${n}.pgp" --export ${fpr})
endfunction()

# repack(VAR DEB VERSION): VAR is DEB (the keyring package) made again as VERSION, in WORK/old,
# after repack_edit(FOLDER), where the caller defines it, has changed the unpacked files.
macro(repack var deb new_version)
    get_filename_component(name "${deb}" NAME)
    string(REGEX REPLACE "_[^_]+_([^_]+)$" "_${new_version}_\\1" name "${name}")
    set(tree "${WORK}/old/${name}.tree")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${WORK}/old")
    execute_process(COMMAND ${fn_tool_dpkg-deb} -R "${deb}" "${tree}" RESULT_VARIABLE failed)
    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "\nVersion: [^\n]+" "\nVersion: ${new_version}" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    if(COMMAND repack_edit)
        repack_edit("${tree}")
    endif()
    set(${var} "${WORK}/old/${name}")
    execute_process(COMMAND ${fn_tool_dpkg-deb} -Zxz --root-owner-group -b "${tree}" "${${var}}"
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb cannot pack ${name}")
    endif()
endmacro()
# old_repository(FOLDER FPR DEB...): FOLDER is a repository of the DEBs in the release's layout,
# its index and Release written by apt-ftparchive, as the release's Release is, and signed by
# FPR.
function(old_repository folder fpr)
    foreach(deb IN LISTS ARGN)
        get_filename_component(name "${deb}" NAME)
        string(REGEX MATCH "^[^_]+" package "${name}")
        string(SUBSTRING ${package} 0 1 initial)
        file(MAKE_DIRECTORY "${folder}/pool/main/${initial}/${package}")
        file(COPY_FILE "${deb}" "${folder}/pool/main/${initial}/${package}/${name}")
    endforeach()
    # ftparchive(FILE ARGUMENT...): FILE, in FOLDER, is what apt-ftparchive writes there.
    function(ftparchive file)
        execute_process(COMMAND ${fn_tool_apt-ftparchive} ${ARGN} WORKING_DIRECTORY "${folder}"
                        OUTPUT_FILE "${folder}/${file}" ERROR_VARIABLE out RESULT_VARIABLE failed)
        if(failed)
            fail("apt-ftparchive ${ARGN} failed in ${folder}:\n${out}")
        endif()
    endfunction()
    file(MAKE_DIRECTORY "${folder}/dists/stable/main/binary-${arch}")
    ftparchive(dists/stable/main/binary-${arch}/Packages packages pool)
    set(fields "")
    foreach(field "Origin=fn" "Label=fn" "Suite=stable" "Codename=stable"
                  "Architectures=${arch}" "Components=main")
        list(APPEND fields -o "APT::FTPArchive::Release::${field}")
    endforeach()
    ftparchive(Release ${fields} release dists/stable) # not in what it reads
    file(RENAME "${folder}/Release" "${folder}/dists/stable/Release")
    sign("${folder}" ${fpr})
endfunction()

# apt_refused(WHAT): apt-get install fn refuses, as apt-get update does where the index itself
# is not as signed, saying what the row says, and installs nothing.
function(apt_refused what)
    in_root(updated ${update})
    in_root(installed ${apt_get} install fn)
    set(said "${updated}${installed}")
    set(missing "")
    foreach(phrase IN LISTS says)
        if(NOT said MATCHES "${phrase}")
            list(APPEND missing "${phrase}")
        endif()
    endforeach()
    if(repository MATCHES "^(other|expired|old-alone|(signed-)?index-.*)$" AND NOT updated_failed)
        list(APPEND missing "(apt-get update failing)")
    endif()
    if(NOT installed_failed OR missing)
        message(FATAL_ERROR "in ${SUITE}, apt should refuse ${what}, but did not say "
                            "[${missing}]; it said (exit ${updated_failed}, ${installed_failed}):"
                            "\n${said}")
    endif()
    status(fn fn)
    if(fn OR EXISTS "${root}/usr/bin/fn")
        message(FATAL_ERROR "in ${SUITE}, apt installed fn ${fn} from ${what}")
    endif()
    list(JOIN says "|" phrases)
    string(REGEX MATCHALL "[^\n]*(${phrases})[^\n]*" lines "${said}")
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n  " lines)
    message(STATUS "apt in ${SUITE} refuses ${what}:\n  ${lines}")
endfunction()

set(repo "${WORK}/repo")
execute_process(COMMAND cp -R "${apt}" "${repo}")
set(pgp "${DIST}/${keyring_pgp}")

# The repository the client is served.
if(repository STREQUAL "old-then-release")
    key(old "fn old-release <old-release@fn.invalid>")
    run(${gpg} --output "${WORK}/old-release.pgp" --export ${old})
    old_package(deb old_deb)
    old_repository("${WORK}/old/apt" ${old} "${old_deb}")
elseif(repository STREQUAL "old-alone")
    key(old "fn retired <retired@fn.invalid>")
    string(SUBSTRING "${old}" 24 16 old_id)
    run(${gpg} --output "${WORK}/old-release.pgp" --export ${old})
    sign("${repo}" ${old})
elseif(repository STREQUAL "other")
    key(fpr "fn other <other@fn.invalid>")
    sign("${repo}" ${fpr})
elseif(repository STREQUAL "expired")
    # Made in 2020, signing in 2022, and then given a self-signature dated 2020 that has it
    # expire in 2021: the repository's signature is one by a key that had expired. (gpg signs
    # with no key that has expired; sqv takes a signature made before its key expired.)
    key(expired "fn expired <expired@fn.invalid>" 20200101T000000 never)
    sign("${repo}" ${expired} 20220101T000000)
    run(${gpg} --faked-system-time 20200601T000000 --quick-set-expire ${expired} 1y)
    run(${gpg} --output "${WORK}/expired.pgp" --export ${expired})
elseif(repository MATCHES "-(changed|grown)$")
    file(RELATIVE_PATH path "${apt}" "${debs}")
    change_repository("${repo}/dists/stable/InRelease"
                      "${repo}/dists/stable/main/binary-${arch}/Packages*" "${repo}/${path}")
elseif(NOT repository STREQUAL "release")
    message(FATAL_ERROR "apt-repo.cmake cannot make the repository ${repository}")
endif()
configure_says()

# The keys the client holds, and fn.sources, as the README has them; or the older keyring
# package, which brings both. piuparts is given the release's keyring and the old one's with
# the repositories it adds.
if(CLIENT MATCHES "^piuparts_")
    if(NOT keys_held STREQUAL "release+old")
        message(FATAL_ERROR "piuparts' test holds the release's keys and the old one's")
    endif()
elseif(keys_held STREQUAL "release")
    client("${pgp}")
elseif(keys_held STREQUAL "release+old" AND old)
    client("${pgp}" "${WORK}/old-release.pgp")
elseif(keys_held MATCHES "^(first|second)$")
    set(n 1)
    if(keys_held STREQUAL "second")
        set(n ${count})
    endif()
    release_key(${n})
    client("${WORK}/key-${n}.pgp")
elseif(keys_held STREQUAL "expired" AND expired)
    client("${WORK}/expired.pgp")
elseif(keys_held STREQUAL "old-keyring")
    release_key(1)
    function(repack_edit tree)
        file(COPY_FILE "${WORK}/key-1.pgp" "${tree}${installed_key}")
        file(READ "${tree}/etc/apt/sources.list.d/fn.sources" sources)
        string(REGEX REPLACE "\nURIs: [^\n]+\n" "\nURIs: file:///srv/fn/apt\n" sources "${sources}")
        file(WRITE "${tree}/etc/apt/sources.list.d/fn.sources" "${sources}")
    endfunction()
    repack(old_keyring "${keyring_deb}" ${old_version})
    file(COPY_FILE "${old_keyring}" "${root}/tmp/${keyring_package}.deb")
    must(dpkg -i /tmp/${keyring_package}.deb)
    file(REMOVE "${root}/tmp/${keyring_package}.deb")
else()
    message(FATAL_ERROR "apt-repo.cmake has no keys ${keys_held} for ${repository}")
endif()

if(CLIENT MATCHES "^piuparts_")
    if(NOT repository STREQUAL "old-then-release" OR NOT outcome STREQUAL "installs")
        message(FATAL_ERROR "piuparts' test installs and upgrades from an older release")
    endif()
    # The older release is mounted into piuparts' root at the path it has here: the link in
    # /tmp, which apt's own user can enter there, wherever WORK is (under root's home, 0700 in
    # the root too, it could not), and which the source's line can name. Readable by that user.
    file(COPY_FILE "${WORK}/old-release.pgp" "${WORK}/old/old-release.pgp")
    execute_process(COMMAND chmod -R a+rX "${WORK}/old")
    fn_open_path(old "${WORK}/old")
    string(TIMESTAMP start "%s")
    execute_process(COMMAND ${fn_tool_piuparts} -d ${SUITE} -m ${fn_debian_root_mirror}
                            -b "${tarball}" -t "${WORK}" -l "${WORK}/piuparts.log"
                            --bindmount "${old}" --extra-repo
                            "deb [signed-by=${old}/old-release.pgp] file://${old}/apt stable main"
                            "${debs}"
                    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
    string(TIMESTAMP end "%s")
    file(REMOVE "${old}")
    math(EXPR took "${end} - ${start}")
    # The upgrade test is one piuparts skips where the repository has no fn.
    file(READ "${WORK}/piuparts.log" log)
    file(APPEND "${WORK}/apt.log" "${log}")
    if(failed)
        message(FATAL_ERROR "piuparts fails (see ${WORK}/piuparts.log):\n${log}")
    endif()
    set(done "piuparts passes fn ${version}, installed, upgraded from ${old_version} and "
             "purged, in ${took} s")
elseif(outcome STREQUAL "refuses")
    serve("${repo}")
    if(repository STREQUAL "old-alone")
        # apt trusts the retired key while its keyring holds it; the keyring as published,
        # which the keyring package's upgrade installs, does not. (apt would keep the lists it
        # had, and install from them: they go, as a client new to the repository has none.)
        must(${update})
        must(${apt_get} install fn)
        must(${apt_get} purge fn)
        client("${pgp}")
        file(GLOB lists "${root}/var/lib/apt/lists/*")
        file(REMOVE_RECURSE ${lists})
    endif()
    apt_refused("the repository ${repository}, holding the keys ${keys_held}")
    set(done "")
elseif(repository STREQUAL "old-then-release")
    serve("${WORK}/old/apt")
    must(${update})
    must(${apt_get} install fn)
    expect_version(fn ${old_version})
    serve("${repo}")
    must(${update})
    must(${apt_get} upgrade)
    expect_version(fn ${version})
    runs()
    set(done "in ${SUITE}, apt-get upgrade takes fn from ${old_version} to ${version}")
elseif(keys_held STREQUAL "old-keyring")
    serve("${repo}")
    must(${update})
    must(${apt_get} upgrade)
    expect_version(${keyring_package} ${version})
    file(READ "${root}${installed_key}" have HEX)
    file(READ "${pgp}" want HEX)
    file(READ "${root}/etc/apt/sources.list.d/fn.sources" have_sources)
    file(READ "${DIST}/fn.sources" want_sources)
    if(NOT have STREQUAL want OR NOT have_sources STREQUAL want_sources)
        message(FATAL_ERROR "in ${SUITE}, the upgraded ${keyring_package} should hold "
                            "${keyring_pgp} and fn.sources as the release has them")
    endif()
    set(done "in ${SUITE}, apt-get upgrade brings ${keyring_package} ${version}, with the "
             "keys [${keys}]")
elseif(keys_held STREQUAL "release")
    serve("${repo}")
    must(${update})
    must(${apt_get} install fn ${keyring_package})
    expect_version(fn ${version})
    expect_version(${keyring_package} ${version})
    runs()
    file(READ "${root}${installed_key}" have HEX)
    file(READ "${pgp}" want HEX)
    if(NOT have STREQUAL want)
        message(FATAL_ERROR "${keyring_package} installs another key than ${keyring_pgp}")
    endif()
    must(dpkg -L fn ${keyring_package})
    string(REGEX MATCHALL "[^\n]+" paths "${out}")
    must(${apt_get} purge fn ${keyring_package})
    set(left "")
    foreach(path IN LISTS paths) # the folders others share, such as /usr/bin, stay
        if(EXISTS "${root}${path}" AND (NOT IS_DIRECTORY "${root}${path}"
                                         OR path MATCHES "/(fn|${keyring_package})"))
            list(APPEND left "${path}")
        endif()
    endforeach()
    status(fn fn)
    status(keyring ${keyring_package})
    if(left OR fn OR keyring)
        message(FATAL_ERROR "in ${SUITE}, apt-get purge left [${left}], fn [${fn}] and "
                            "${keyring_package} [${keyring}] installed")
    endif()
    set(done "in ${SUITE}, fn ${version} installs from the repository, runs, and is purged")
else()
    serve("${repo}")
    must(${update})
    must(${apt_get} install fn)
    expect_version(fn ${version})
    runs()
    set(done "in ${SUITE}, a client that holds only the release's key ${n} updates and installs "
             "fn")
endif()
if(outcome STREQUAL "installs")
    file(READ "${WORK}/apt.log" log)
    says_all("${log}")
    string(JOIN "" done ${done})
    message(STATUS "${done}: ${said}")
endif()
if(root)
    file(REMOVE_RECURSE "${root}")
endif()
fn_package_done()
