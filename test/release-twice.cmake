# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release made once more, by Debian's reprotest, and compared with DIST, byte for byte,
# signatures included (ctest, `cmake -P`). DIST is reprotest's control (--control-build): one
# build more, not two, from a clean clone, with reprotest's variations:
#   on: build_path (its folder in TMPDIR, and the clone's), environment, exec_path, home,
#       locales (et_EE.UTF-8 where installed, C.UTF-8 else), timezone (UTC+14), umask (0002),
#       aslr, kernel (uname says 2.6), num_cpus (more than half of them, as fewer would slow
#       the build; on 2 cores both), time (faketime, days later: as far as the signing keys stay
#       valid 90 days more, as configure demands; gpg's own time is pinned to the release's, so
#       the signatures are the same), domain_host (a host and domain name in a namespace of
#       their own), user_group (user 65534, when run as root: through root-sudo.sh, as Debian
#       12's sudo refuses reprotest's arguments), fileordering (disorderfs: every folder of the
#       clone lists its files in a new order; root-sudo.sh runs disorderfs and fusermount as
#       root, as /dev/fuse may be root's alone, and disorderfs with --multi-user=yes);
#   off: fileordering where disorderfs is missing or cannot mount (no /dev/fuse), user_group
#       and domain_host when not root (no other user to become, and a host name only in a user
#       namespace, where the build would be its root), and time without faketime, saying so.
# SOURCE_DATE_EPOCH is unset for it, and it signs with DIST's keys (FN_SIGNING_KEY), through the
# caller's own gpg-agent (GNUPGHOME's): FN_TEST_GNUPGHOME, which with-gnupg.sh gives and
# removes, holds their public keys alone, and fnrelease.agent forwards its agent's socket to
# the caller's, so that a key under a passphrase the agent holds (gpg-preset-passphrase) signs
# it too, and no secret key is copied. Then every signature verifies with gpgv, by each key the
# manifest names, and a changed SHA256SUMS does not. diffoscope, where installed, shows what
# differs.
#   with-gnupg.sh cmake -DSOURCE=... -DDIST=... -DMANIFEST=release.json -DWORK=... -DPYTHON=...
#                 -DREPROTEST=... [-DDIFFOSCOPE=...] -P release-twice.cmake

cmake_policy(VERSION 3.25) # the manifest's functions: IN_LIST
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(other 65534)
set(as_other setpriv --reuid=${other} --regid=${other} --clear-groups)
fn_temp_dir(tmp)

# Signed as the first was: with the same keys, through the caller's agent, from a home of the
# test's own that holds their public keys. Their signatures are made at the release's time and
# are deterministic, so they too must be the same.
find_program(GPG gpg)
find_program(GPGV gpgv)
set(signing "")
set(gnupg "$ENV{FN_TEST_GNUPGHOME}")
fn_manifest_signing_keys(keys "${MANIFEST}")
if(keys)
    if(GPG)
        execute_process(COMMAND ${GPG} --batch --list-secret-keys ${keys}
                        RESULT_VARIABLE lacking OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT gnupg OR NOT GPG OR NOT GPGV OR lacking)
        message("skipped: ${DIST} is signed by [${keys}], as its manifest says: making it "
                "again needs gpg, gpgv, those secret keys in GnuPG's keyring (GNUPGHOME) and "
                "FN_TEST_GNUPGHOME (with-gnupg.sh)")
        return()
    endif()
    # Each signs here as the release signs, with no one to answer a prompt.
    foreach(key IN LISTS keys)
        execute_process(COMMAND ${GPG} --batch --pinentry-mode error --local-user ${key}!
                                --yes --detach-sign --output ${WORK}/probe.sig
                                ${CMAKE_CURRENT_LIST_FILE}
                        RESULT_VARIABLE failed ERROR_VARIABLE said)
        if(failed)
            message(FATAL_ERROR "The signing key ${key} cannot sign here without asking for a "
                                "passphrase: preset it in gpg-agent (gpg-preset-passphrase) "
                                "or remove it:\n${said}")
        endif()
    endforeach()
    execute_process(COMMAND ${GPG} --batch --export ${keys}
                    COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} ${GPG} --batch --quiet
                            --import
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} gpgconf --kill all)
    list(JOIN keys " " named)
    set(signing GNUPGHOME=${gnupg} "FN_SIGNING_KEY=${named}")
else()
    message(STATUS "${DIST} is not signed, nor is this release")
endif()

# The clock moves on by as many days as the keys allow: configure takes none that expires
# within 90 days, and two more spare a run that crosses midnight.
string(TIMESTAMP now "%s" UTC)
set(margin 92)
set(days 400)
if(keys)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} ${GPG} --batch
                            --with-colons --list-keys ${keys}
                    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "(^|\n)(pub|sub):[^:]*:[^:]*:[^:]*:[^:]*:[^:]*:[0-9]+:" expiring
           "${listing}")
    foreach(key IN LISTS expiring)
        string(REGEX MATCH "([0-9]+):$" expiry "${key}")
        math(EXPR room "(${CMAKE_MATCH_1} - ${now}) / 86400 - ${margin}")
        if(room LESS days)
            set(days ${room})
        endif()
    endforeach()
endif()

set(variations +all)
set(bin "")
set(said "")
# disorderfs, where it mounts: a folder of the test's own, shown through it, and let go.
find_program(DISORDERFS disorderfs)
find_program(FUSERMOUNT fusermount)
set(unmounted 1)
if(DISORDERFS AND FUSERMOUNT)
    file(MAKE_DIRECTORY "${WORK}/fuse/files" "${WORK}/fuse/shown")
    execute_process(COMMAND ${DISORDERFS} -q --multi-user=yes "${WORK}/fuse/files"
                            "${WORK}/fuse/shown"
                    RESULT_VARIABLE unmounted OUTPUT_QUIET ERROR_QUIET)
    if(NOT unmounted)
        execute_process(COMMAND ${FUSERMOUNT} -u "${WORK}/fuse/shown" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE "${WORK}/fuse")
endif()
if(unmounted)
    list(APPEND variations -fileordering)
    list(APPEND said "not the file order: it needs disorderfs and fusermount (Debian: \
disorderfs, fuse3), and FUSE (/dev/fuse) to mount with")
endif()
find_program(FAKETIME faketime)
if(NOT FAKETIME)
    list(APPEND variations -time)
    list(APPEND said "not the date: it needs faketime")
elseif(days GREATER 0)
    list(APPEND variations "time.faketimes=+${days}days")
else()
    list(APPEND variations -time)
    list(APPEND said "not the date: a signing key expires within ${margin} days")
endif()
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales)
if(NOT locales MATCHES "(^|\n)et_EE.utf8\n")
    list(APPEND variations "locales.locale=C.UTF-8")
endif()
set(builder ${uid}) # who runs the build that reprotest makes
if(uid STREQUAL "0")
    # reprotest's scratch folder is in the temporary folder, which the other user must reach.
    execute_process(COMMAND ${as_other} test -x "${tmp}" RESULT_VARIABLE unreachable)
    if(unreachable)
        list(APPEND variations -user_group -domain_host)
        list(APPEND said "not the user nor the host name: user ${other} cannot reach ${tmp}")
    else()
        list(APPEND variations "user_group.available+=${other}:${other}"
             "domain_host.use_sudo=1")
        set(builder ${other})
        # The build calls it as that user too (reprotest's mkdir does), who may not reach WORK
        # (as in root's home).
        string(RANDOM LENGTH 12 tag)
        set(bin "${tmp}/fn-reprotest-${tag}")
        file(MAKE_DIRECTORY "${bin}")
        file(READ "${CMAKE_CURRENT_LIST_DIR}/root-sudo.sh" sudo)
        file(WRITE "${bin}/sudo" "${sudo}")
        foreach(made "${bin}" "${bin}/sudo")
            file(CHMOD "${made}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endforeach()
        set(ENV{PATH} "${bin}:$ENV{PATH}")
        if(gnupg)
            execute_process(COMMAND chown -R ${other}:${other} ${gnupg}
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endif()
else()
    # Without sudo, reprotest names the host in a user namespace, whose root is the build's
    # user: there, makepkg's run as user 65534 cannot be.
    list(APPEND variations -user_group -domain_host)
    list(APPEND said "not the user nor the host name: only root can become another user, and "
                     "name the host outside a user namespace")
endif()
list(JOIN variations "," variations)
foreach(line IN LISTS said)
    message(STATUS "Varied by reprotest, but ${line}")
endforeach()

# The control: DIST, where reprotest's own build would have put it.
set(control "${WORK}/control/source-root/build")
file(MAKE_DIRECTORY "${control}")
file(COPY "${DIST}" DESTINATION "${control}")
set(clone "${WORK}/clone/fn")
execute_process(COMMAND git clone --quiet "${SOURCE}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
math(EXPR half "${cores} / 2")
if(half LESS 1)
    set(half 1)
endif()
set(log "${WORK}/reprotest.log")
message(STATUS "Making the release again with reprotest --variations=${variations} "
               "--min-cpus=${half} (its log: ${log})")
set(through_agent "")
if(keys)
    set(through_agent ${PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/../fnrelease/agent.py
                      --home ${gnupg} --uid ${builder} --)
endif()
execute_process(COMMAND ${through_agent} ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
                        --unset=GNUPGHOME --unset=FN_SIGNING_KEY ${signing}
                        ${REPROTEST} --verbosity=1 --variations=${variations}
                        --min-cpus=${half} --control-build=${WORK}/control
                        --store-dir=${WORK}/store --no-diffoscope --source-root=${clone}
                        "cmake --preset dist && cmake --build --preset dist" build/dist
                OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE differ)
if(bin)
    file(REMOVE_RECURSE "${bin}")
endif()
file(STRINGS "${log}" lines REGEX "variation:|^Reproduction|build \"experiment")
list(JOIN lines "\n  " lines)
message(STATUS "reprotest said:\n  ${lines}")
# reprotest's diff says whether they differ; diffoscope, which it would stop at for a tool that
# diffoscope-minimal lacks, then shows how each file does.
set(again "${WORK}/store/experiment-1/source-root/build/dist")
if(differ EQUAL 1 AND IS_DIRECTORY "${again}")
    fn_glob_escape(glob "${DIST}")
    file(GLOB_RECURSE first RELATIVE "${DIST}" "${glob}/*")
    fn_glob_escape(glob "${again}")
    file(GLOB_RECURSE second RELATIVE "${again}" "${glob}/*")
    set(names ${first} ${second})
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    set(files "")
    foreach(name IN LISTS names)
        if(EXISTS "${DIST}/${name}" AND EXISTS "${again}/${name}")
            file(SHA256 "${DIST}/${name}" a)
            file(SHA256 "${again}/${name}" b)
            if(a STREQUAL b)
                continue()
            endif()
            if(DIFFOSCOPE)
                execute_process(COMMAND ${DIFFOSCOPE} "${DIST}/${name}" "${again}/${name}")
            endif()
        endif()
        list(APPEND files ${name})
    endforeach()
    message(FATAL_ERROR "Made twice, these differ: ${files}")
elseif(NOT differ EQUAL 0)
    execute_process(COMMAND tail -n 60 "${log}")
    message(FATAL_ERROR "reprotest could not make the release again (${differ}): ${log}")
endif()
fn_glob_escape(glob "${DIST}")
file(GLOB_RECURSE first RELATIVE "${DIST}" "${glob}/*")
list(LENGTH first count)
message(STATUS "All ${count} files are the same")

if(keys)
    # Each signature verifies against the release's keyring, by every key, and a changed
    # SHA256SUMS does not.
    file(READ "${MANIFEST}" manifest)
    fn_manifest_artifacts(found "${manifest}" keyring)
    set(keyrings "")
    foreach(i IN LISTS found)
        string(JSON name GET "${manifest}" artifacts ${i} file)
        list(APPEND keyrings "${name}")
    endforeach()
    fn_manifest_match(keyring "${manifest}" keyring "[.]pgp$")
    set(keyring "${DIST}/${keyring}")
    set(checked 0)
    foreach(name IN LISTS first)
        if(name IN_LIST keyrings)
            continue()
        elseif(name MATCHES "(^|/)InRelease$")
            set(signed "") # clearsigned
        elseif(name MATCHES "^(.*)\\.(asc|sig|gpg)$")
            set(signed "${DIST}/${CMAKE_MATCH_1}")
        else()
            continue()
        endif()
        execute_process(COMMAND ${GPGV} --status-fd 1 --keyring "${keyring}" "${DIST}/${name}"
                                ${signed}
                        RESULT_VARIABLE bad OUTPUT_VARIABLE status ERROR_VARIABLE said)
        foreach(key IN LISTS keys)
            if(NOT status MATCHES "\\[GNUPG:\\] VALIDSIG [^\n]* ${key}\n")
                set(bad "not by ${key}")
            endif()
        endforeach()
        if(bad)
            message(FATAL_ERROR "${name} does not verify (${bad}):\n${said}")
        endif()
        math(EXPR checked "${checked} + 1")
    endforeach()
    file(READ "${DIST}/SHA256SUMS" sums)
    file(WRITE "${WORK}/SHA256SUMS" "${sums}${sums}")
    execute_process(COMMAND ${GPGV} --keyring "${keyring}" "${DIST}/SHA256SUMS.asc"
                            "${WORK}/SHA256SUMS"
                    RESULT_VARIABLE bad OUTPUT_QUIET ERROR_QUIET)
    if(NOT bad)
        message(FATAL_ERROR "A changed SHA256SUMS verifies against SHA256SUMS.asc")
    endif()
    message(STATUS "All ${checked} signatures verify with gpgv, by each of the keys, and a "
                   "changed SHA256SUMS does not")
endif()
