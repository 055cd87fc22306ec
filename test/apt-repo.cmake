# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's apt repository as users of Debian 11 (bullseye) and 13 (trixie) meet it: apt in
# a copy of a minimal root of SUITE (debian-root.cmake), run as root in a chroot without the
# network, the repository copied into the root and named by file:///srv/fn/apt. One CASE a run:
#   install          the key and fn.sources put where the README says, apt-get update,
#                    apt-get install fn fn-archive-keyring, fn writes fn(), and apt-get purge
#                    leaves none of their files
#   upgrade          fn 0.9.0 (OLD, from old-release.cmake), served from a repository the test
#                    signs with a key of its own, then the release uploaded in its place:
#                    apt-get update and apt-get upgrade bring this version
#   other_key        the repository signed by a key the client does not hold: refused
#   index_changed    Packages edited after signing: refused
#   deb_changed      a byte of fn's .deb changed after signing, its size kept: refused
#   deb_grown        fn's .deb grown after signing: refused
#   expired          signed by a key that had expired by then, which the client holds: refused
#   rotation_first   a client that holds only the first of the release's two keys, and
#   rotation_second  one that holds only the second, update and install
#   keyring_upgrade  fn-archive-keyring 0.9.0 with only the first key, then apt-get upgrade
#                    brings the release's keyring with both
#   piuparts         piuparts' install, upgrade (from 0.9.0 in a repository) and purge test
#                    of this machine's .deb (bullseye only)
# A refused repository installs nothing, and apt says why in its own words (apt_refusal_*).
#   cmake -DDIST=build/dist -DWORK=... -DSUITE=bullseye|trixie -DCASE=... -DOLD=...
#         -DOLD_VERSION=0.9.0 [-DROOTS=...] [-DMIRROR=...] -P apt-repo.cmake
# with FN_TEST_GNUPGHOME from with-gnupg.sh, the home of the test's own keys. ROOTS is the folder
# the roots are kept in (the checkout's build/). Skipped without root, debootstrap or Debian's
# archive, and, for a case that needs it, a release signed by one key or none.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/package-checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian-root.cmake)

# What apt says when it refuses, by case and suite, each a regular expression that its output
# must match; trixie's apt checks signatures with sqv. A repository refused as a whole stops
# apt-get update (with --error-on=any), a package only apt-get install.
set(apt_refusal_other_key_bullseye "NO_PUBKEY [0-9A-F]+" "InRelease' is not signed")
set(apt_refusal_other_key_trixie "Missing key [0-9A-F]+, which is needed to verify signature"
    "InRelease' is not signed")
set(apt_refusal_index_changed "binary-[a-z0-9]+/Packages[.a-z]*  Hash Sum mismatch")
set(apt_refusal_deb_changed "fn_[^ ]+[.]deb  Hash Sum mismatch")
set(apt_refusal_deb_grown "fn_[^ ]+[.]deb  Hash Sum mismatch")
set(apt_refusal_expired_bullseye "EXPKEYSIG [0-9A-F]+" "InRelease' is not signed")
set(apt_refusal_expired_trixie "The primary key is not live +because: Expired on"
    "InRelease' is not signed")
set(apt_refused_by_update other_key index_changed expired)
set(apt_refusals other_key index_changed deb_changed deb_grown expired)
set(apt_cases install upgrade ${apt_refusals} rotation_first rotation_second keyring_upgrade
    piuparts)

if(NOT CASE IN_LIST apt_cases OR NOT SUITE OR NOT DIST OR NOT WORK)
    message(FATAL_ERROR "usage: cmake -DDIST=... -DWORK=... -DSUITE=bullseye|trixie "
                        "-DCASE=<${apt_cases}> -P apt-repo.cmake")
endif()
fn_package_tool(gpg gpg)
include(${CMAKE_CURRENT_LIST_DIR}/repo-client.cmake)
fn_package_tool(chroot coreutils)
fn_package_tool(unshare util-linux)
fn_package_tool(dpkg-deb dpkg)
fn_package_tool(debootstrap debootstrap)
if(CASE STREQUAL "piuparts")
    fn_package_tool(piuparts piuparts)
endif()
fn_package_root()

set(apt ${DIST}/apt)
if(NOT EXISTS "${apt}/dists/stable/Release")
    message(FATAL_ERROR "${DIST} has no apt repository")
endif()
if(NOT EXISTS "${apt}/dists/stable/InRelease")
    message("skipped: needs a signed release (apt refuses an unsigned repository)")
    return()
endif()
# The release's keys, in the keyring's order: the first is the one being retired.
run(${gpg} --with-colons --show-keys "${DIST}/fn-archive-keyring.pgp")
string(REGEX MATCHALL "(^|\n)pub:[^\n]*\nfpr:+[0-9A-F]+" keys "${out}")
list(TRANSFORM keys REPLACE ".*:([0-9A-F]+)$" "\\1")
list(LENGTH keys count)
if(CASE MATCHES "^rotation|^keyring_upgrade$" AND count LESS 2)
    message("skipped: needs a release signed by two keys, as while rotating them (it has ${count})")
    return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(folder "")
if(ROOTS)
    set(folder "${ROOTS}/debian-${SUITE}")
endif()
fn_debian_root(${SUITE} "${folder}" root COPY "${WORK}/root")
if(NOT root)
    message("skipped: ${fn_debian_root_skipped}")
    return()
endif()
# in_root(VAR COMMAND...): run in the root, with nothing of this machine's environment, no
# network and nothing to read: VAR is what it wrote, VAR_failed its status.
function(in_root var)
    execute_process(COMMAND ${fn_tool_unshare} -n ${fn_tool_chroot} "${root}"
                            env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C HOME=/root
                            DEBIAN_FRONTEND=noninteractive ${ARGN}
                    INPUT_FILE /dev/null OUTPUT_VARIABLE out ERROR_VARIABLE out
                    RESULT_VARIABLE failed)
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
file(WRITE "${root}/etc/apt/sources.list" "")
file(GLOB debian_sources "${root}/etc/apt/sources.list.d/*")
if(debian_sources)
    file(REMOVE ${debian_sources})
endif()
must(dpkg --print-architecture)
string(STRIP "${out}" arch)
in_root(out apt-get update --error-on=any)
set(update apt-get update)
if(NOT out_failed)
    list(APPEND update --error-on=any)
endif()
# The conffile fn.sources the test points at its copy would otherwise stop dpkg for a question.
set(apt_get apt-get -y -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)

file(GLOB debs "${apt}/pool/main/f/fn/fn_*_${arch}.deb")
file(GLOB keyring_debs "${apt}/pool/main/f/fn-archive-keyring/fn-archive-keyring_*_all.deb")
list(LENGTH debs ndebs)
list(LENGTH keyring_debs nkeyring_debs)
if(NOT ndebs EQUAL 1 OR NOT nkeyring_debs EQUAL 1)
    message(FATAL_ERROR "the repository's pool should hold one fn for ${arch} and one "
                        "fn-archive-keyring, not [${debs}] and [${keyring_debs}]")
endif()
execute_process(COMMAND ${fn_tool_dpkg-deb} -f ${debs} Version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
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
    set(keyring "${root}/usr/share/keyrings/fn-archive-keyring.pgp")
    execute_process(COMMAND cat ${ARGN} OUTPUT_FILE "${keyring}")
    file(READ "${DIST}/fn.sources" sources)
    set(expected "^Types: deb\nURIs: [^\n]+/apt\nSuites: stable\nComponents: main\nSigned-By: \
/usr/share/keyrings/fn-archive-keyring.pgp\n$")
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
    run(${gpg} --import "${DIST}/fn-archive-keyring.pgp")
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
# old_repository(FOLDER FPR DEB...): FOLDER is a repository of the DEBs, signed by FPR.
function(old_repository folder fpr)
    set(packages "")
    foreach(deb IN LISTS ARGN)
        get_filename_component(name "${deb}" NAME)
        string(REGEX MATCH "^[^_]+" package "${name}")
        string(SUBSTRING ${package} 0 1 initial)
        set(path pool/main/${initial}/${package}/${name})
        file(MAKE_DIRECTORY "${folder}/pool/main/${initial}/${package}")
        file(COPY_FILE "${deb}" "${folder}/${path}" ONLY_IF_DIFFERENT)
        execute_process(COMMAND ${fn_tool_dpkg-deb} -f "${deb}" OUTPUT_VARIABLE fields
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(SIZE "${deb}" size)
        file(SHA256 "${deb}" sha256)
        string(APPEND packages "${fields}\nFilename: ${path}\nSize: ${size}\nSHA256: ${sha256}\n\n")
    endforeach()
    set(index main/binary-${arch}/Packages)
    file(MAKE_DIRECTORY "${folder}/dists/stable/main/binary-${arch}")
    file(WRITE "${folder}/dists/stable/${index}" "${packages}")
    file(SIZE "${folder}/dists/stable/${index}" size)
    file(SHA256 "${folder}/dists/stable/${index}" sha256)
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S UTC" UTC)
    file(WRITE "${folder}/dists/stable/Release" "Origin: fn\nLabel: fn\nSuite: stable\n\
Codename: stable\nDate: ${date}\nArchitectures: ${arch}\nComponents: main\nSHA256:\n \
${sha256} ${size} ${index}\n")
    sign("${folder}" ${fpr})
endfunction()

# apt_refused(WHAT): apt-get update and apt-get install fn refuse, saying the case's words, and
# install nothing.
function(apt_refused what)
    in_root(updated ${update})
    in_root(installed ${apt_get} install fn)
    set(said "${updated}${installed}")
    file(WRITE "${WORK}/apt.log" "${said}")
    set(words "${apt_refusal_${CASE}_${SUITE}}")
    if(NOT words)
        set(words "${apt_refusal_${CASE}}")
    endif()
    set(missing "")
    foreach(word IN LISTS words)
        if(NOT said MATCHES "${word}")
            list(APPEND missing "${word}")
        endif()
    endforeach()
    if(CASE IN_LIST apt_refused_by_update AND NOT updated_failed)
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
    list(JOIN words "|" words)
    string(REGEX MATCHALL "[^\n]*(${words})[^\n]*" lines "${said}")
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n  " lines)
    message(STATUS "apt in ${SUITE} refuses ${what}:\n  ${lines}")
endfunction()

set(repo "${WORK}/repo")
execute_process(COMMAND cp -R "${apt}" "${repo}")
set(pgp "${DIST}/fn-archive-keyring.pgp")
if(CASE STREQUAL "install")
    serve("${repo}")
    client("${pgp}")
    must(${update})
    must(${apt_get} install fn fn-archive-keyring)
    expect_version(fn ${version})
    expect_version(fn-archive-keyring ${version})
    runs()
    file(READ "${root}/usr/share/keyrings/fn-archive-keyring.pgp" have HEX)
    file(READ "${pgp}" want HEX)
    if(NOT have STREQUAL want)
        message(FATAL_ERROR "fn-archive-keyring installs another key than fn-archive-keyring.pgp")
    endif()
    must(dpkg -L fn fn-archive-keyring)
    string(REGEX MATCHALL "[^\n]+" paths "${out}")
    must(${apt_get} purge fn fn-archive-keyring)
    set(left "")
    foreach(path IN LISTS paths) # the folders others share, such as /usr/bin, stay
        if(EXISTS "${root}${path}" AND (NOT IS_DIRECTORY "${root}${path}" OR path MATCHES "/fn"))
            list(APPEND left "${path}")
        endif()
    endforeach()
    status(fn fn)
    status(keyring fn-archive-keyring)
    if(left OR fn OR keyring)
        message(FATAL_ERROR "in ${SUITE}, apt-get purge left [${left}], fn [${fn}] and "
                            "fn-archive-keyring [${keyring}] installed")
    endif()
    message(STATUS "in ${SUITE}, fn ${version} installs from the repository, runs, and is purged")
elseif(CASE STREQUAL "upgrade" OR CASE STREQUAL "piuparts")
    key(fpr "fn old-release <old-release@fn.invalid>")
    run(${gpg} --output "${WORK}/old-release.pgp" --export ${fpr})
    set(old_deb "${OLD}/fn_${old_version}_${arch}.deb")
    if(NOT EXISTS "${old_deb}")
        message(FATAL_ERROR "No ${old_deb}: old-release.cmake packs it")
    endif()
    old_repository("${WORK}/old/apt" ${fpr} "${old_deb}")
    if(CASE STREQUAL "upgrade")
        serve("${WORK}/old/apt")
        client("${pgp}" "${WORK}/old-release.pgp")
        must(${update})
        must(${apt_get} install fn)
        expect_version(fn ${old_version})
        serve("${repo}")
        must(${update})
        must(${apt_get} upgrade)
        expect_version(fn ${version})
        runs()
        message(STATUS "in ${SUITE}, apt-get upgrade takes fn from ${old_version} to ${version}")
    else()
        if(NOT SUITE STREQUAL "bullseye")
            message(FATAL_ERROR "piuparts' test runs in bullseye")
        endif()
        # The older release goes into the root piuparts starts from, where apt's own user can
        # read it: the work folder may be in one only root can enter.
        set(old /srv/fn-old)
        file(COPY "${WORK}/old/apt" DESTINATION "${root}${old}")
        file(COPY_FILE "${WORK}/old-release.pgp" "${root}${old}/old-release.pgp")
        execute_process(COMMAND chmod -R a+rX "${root}/srv")
        string(TIMESTAMP start "%s")
        execute_process(COMMAND ${fn_tool_piuparts} -d ${SUITE} -m ${fn_debian_root_mirror}
                                -e "${root}" -t "${WORK}" -l "${WORK}/piuparts.log"
                                --extra-repo
                                "deb [signed-by=${old}/old-release.pgp] file://${old}/apt stable main"
                                "${debs}"
                        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
        string(TIMESTAMP end "%s")
        math(EXPR took "${end} - ${start}")
        # The upgrade test is one piuparts skips where the repository has no fn.
        file(READ "${WORK}/piuparts.log" log)
        if(failed OR NOT log MATCHES "PASS: Installation, upgrade and purging tests"
           OR NOT log MATCHES "Unpacking fn \\(${version}\\) over \\(${old_version}\\)")
            message(FATAL_ERROR "piuparts fails (see ${WORK}/piuparts.log):\n${log}")
        endif()
        message(STATUS "piuparts passes fn ${version}, installed, upgraded from ${old_version} "
                       "and purged, in ${took} s")
    endif()
elseif(CASE STREQUAL "other_key")
    key(fpr "fn other <other@fn.invalid>")
    sign("${repo}" ${fpr})
    serve("${repo}")
    client("${pgp}")
    apt_refused("a repository signed by another key")
elseif(CASE STREQUAL "index_changed")
    set(index "${repo}/dists/stable/main/binary-${arch}/Packages")
    file(READ "${index}" packages)
    string(REPLACE "\nDescription: " "\nDepends: base-files\nDescription: " packages "${packages}")
    file(WRITE "${index}" "${packages}")
    foreach(compressor gzip xz)
        execute_process(COMMAND ${compressor} -c "${index}" OUTPUT_FILE "${index}.${compressor}")
    endforeach()
    file(RENAME "${index}.gzip" "${index}.gz")
    serve("${repo}")
    client("${pgp}")
    apt_refused("Packages changed after signing")
elseif(CASE MATCHES "^deb_")
    file(RELATIVE_PATH path "${apt}" "${debs}")
    set(deb "${repo}/${path}")
    file(SIZE "${deb}" size)
    if(CASE STREQUAL "deb_grown")
        file(APPEND "${deb}" "\n")
    else() # the last byte, of the data member
        math(EXPR at "${size} - 1")
        file(READ "${deb}" byte OFFSET ${at} LIMIT 1 HEX)
        set(other A)
        if(byte STREQUAL "41")
            set(other B)
        endif()
        file(WRITE "${WORK}/byte" "${other}")
        execute_process(COMMAND dd "if=${WORK}/byte" "of=${deb}" bs=1 seek=${at} conv=notrunc
                        ERROR_QUIET)
    endif()
    serve("${repo}")
    client("${pgp}")
    apt_refused("fn's .deb changed after signing")
elseif(CASE STREQUAL "expired")
    # Made in 2020, signing in 2022, and then given a self-signature dated 2020 that has it
    # expire in 2021: the repository's signature is one by a key that had expired. (gpg signs
    # with no key that has expired; sqv takes a signature made before its key expired.)
    key(fpr "fn expired <expired@fn.invalid>" 20200101T000000 never)
    sign("${repo}" ${fpr} 20220101T000000)
    run(${gpg} --faked-system-time 20200601T000000 --quick-set-expire ${fpr} 1y)
    run(${gpg} --output "${WORK}/expired.pgp" --export ${fpr})
    serve("${repo}")
    client("${WORK}/expired.pgp")
    apt_refused("a repository signed by a key that has expired")
elseif(CASE MATCHES "^rotation_(first|second)$")
    set(n 1)
    if(CMAKE_MATCH_1 STREQUAL "second")
        set(n 2)
    endif()
    release_key(${n})
    serve("${repo}")
    client("${WORK}/key-${n}.pgp")
    must(${update})
    must(${apt_get} install fn)
    expect_version(fn ${version})
    runs()
    message(STATUS "in ${SUITE}, a client that holds only the release's key ${n} updates and "
                   "installs fn")
elseif(CASE STREQUAL "keyring_upgrade")
    release_key(1)
    function(repack_edit tree)
        file(COPY_FILE "${WORK}/key-1.pgp" "${tree}/usr/share/keyrings/fn-archive-keyring.pgp")
        file(READ "${tree}/etc/apt/sources.list.d/fn.sources" sources)
        string(REGEX REPLACE "\nURIs: [^\n]+\n" "\nURIs: file:///srv/fn/apt\n" sources "${sources}")
        file(WRITE "${tree}/etc/apt/sources.list.d/fn.sources" "${sources}")
    endfunction()
    repack(old_keyring "${keyring_debs}" ${old_version})
    file(COPY_FILE "${old_keyring}" "${root}/tmp/fn-archive-keyring.deb")
    must(dpkg -i /tmp/fn-archive-keyring.deb)
    file(REMOVE "${root}/tmp/fn-archive-keyring.deb")
    serve("${repo}")
    must(${update})
    must(${apt_get} upgrade)
    expect_version(fn-archive-keyring ${version})
    file(READ "${root}/usr/share/keyrings/fn-archive-keyring.pgp" have HEX)
    file(READ "${pgp}" want HEX)
    file(READ "${root}/etc/apt/sources.list.d/fn.sources" have_sources)
    file(READ "${DIST}/fn.sources" want_sources)
    if(NOT have STREQUAL want OR NOT have_sources STREQUAL want_sources)
        message(FATAL_ERROR "in ${SUITE}, the upgraded fn-archive-keyring should hold "
                            "fn-archive-keyring.pgp and fn.sources as the release has them")
    endif()
    message(STATUS "in ${SUITE}, apt-get upgrade brings fn-archive-keyring ${version}, with "
                   "the keys [${keys}]")
else()
    message(FATAL_ERROR "apt-repo.cmake has no case ${CASE}")
endif()
file(REMOVE_RECURSE "${root}")
fn_package_done()
