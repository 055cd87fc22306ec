# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Makes the release once more, from a clone at another path, later, under another umask, time
# zone, locale and host name, by another user (when root can be one), without SOURCE_DATE_EPOCH,
# signed as DIST is, and fails unless every file, signatures included, is the same as in DIST,
# byte for byte, and the signatures verify with gpgv (and not for a changed SHA256SUMS);
# diffoscope, where installed, shows what differs. The keys are copied into FN_TEST_GNUPGHOME,
# which with-gnupg.sh gives and removes, for the other user: they must need no passphrase.
# Signed or not as the manifest says.
#   with-gnupg.sh cmake -DSOURCE=... -DDIST=... -DMANIFEST=release.json -DWORK=...
#                 [-DDIFFOSCOPE=...] -P release-twice.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/json.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(differ "")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_other setpriv --reuid=65534 --regid=65534 --clear-groups)
fn_temp_dir(tmp)
set(place "${WORK}")
if(uid STREQUAL "0")
    # The other user must reach the clone: a checkout in root's home (0700) is out of its reach,
    # so the clone goes to the temporary folder then.
    execute_process(COMMAND ${as_other} test -x "${WORK}" RESULT_VARIABLE unreachable)
    if(unreachable)
        string(RANDOM LENGTH 12 tag)
        set(place "${tmp}/fn-release-${tag}")
        file(MAKE_DIRECTORY "${place}")
        file(CHMOD "${place}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endif()
set(clone "${place}/made/somewhere/else/fn")
execute_process(COMMAND git clone --quiet "${SOURCE}" "${clone}" COMMAND_ERROR_IS_FATAL ANY)

# Each condition other than the one this run has.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
set(other_umask 002)
if(umask MATCHES "002$")
    set(other_umask 022)
endif()
set(other_tz Pacific/Kiritimati) # UTC+14
if("$ENV{TZ}" STREQUAL other_tz)
    set(other_tz America/Adak)
endif()
set(other_locale C.UTF-8)
if("$ENV{LC_ALL}$ENV{LANG}" MATCHES "UTF-8")
    set(other_locale POSIX)
endif()
# Signed as the first was: with the same keys (FN_SIGNING_KEY, from GNUPGHOME), these alone
# copied into a home of the test's own, which the other user can read. Their signatures are
# made at the release's time and are deterministic, so they too must be the same.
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
    execute_process(COMMAND ${GPG} --batch --export-secret-keys ${keys}
                    COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} ${GPG} --batch --quiet
                            --import
                    RESULT_VARIABLE failed ERROR_VARIABLE said)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} gpgconf --kill all)
    if(failed)
        message(FATAL_ERROR "The signing keys cannot be copied (a key under a passphrase "
                            "cannot sign here):\n${said}")
    endif()
    list(JOIN keys " " named)
    set(signing GNUPGHOME=${gnupg} "FN_SIGNING_KEY=${named}")
else()
    message(STATUS "${DIST} is not signed, nor is this release")
endif()

set(steps "umask ${other_umask} && cmake --preset dist && cmake --build --preset dist")
set(command env -u SOURCE_DATE_EPOCH -u GNUPGHOME -u FN_SIGNING_KEY HOME=${place} TZ=${other_tz}
            LC_ALL=${other_locale} ${signing} sh -c "${steps}")
# A host name of its own needs a namespace of its own, and another user needs root too.
set(user "")
if(uid STREQUAL "0")
    execute_process(COMMAND chown -R 65534:65534 "${place}/made" ${gnupg}
                    COMMAND_ERROR_IS_FATAL ANY)
    set(command unshare --uts sh -c "hostname fn-built-elsewhere && exec \"$@\"" -
                ${as_other} ${command})
    set(user ", as user 65534")
endif()
message(STATUS "Making the release again: umask ${other_umask}, TZ=${other_tz}, "
               "LC_ALL=${other_locale}${user}, in ${clone}")
execute_process(COMMAND ${command} WORKING_DIRECTORY "${clone}" COMMAND_ERROR_IS_FATAL ANY
                OUTPUT_QUIET)

set(again "${clone}/build/dist")
# Every file is the same, byte for byte, signatures included.
fn_glob_escape(glob "${DIST}")
file(GLOB_RECURSE first RELATIVE "${DIST}" "${glob}/*")
fn_glob_escape(glob "${again}")
file(GLOB_RECURSE second RELATIVE "${again}" "${glob}/*")
list(SORT first)
list(SORT second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "The releases hold different files:\n  [${first}]\n  [${second}]")
endif()
foreach(name IN LISTS first)
    file(SHA256 "${DIST}/${name}" a)
    file(SHA256 "${again}/${name}" b)
    if(NOT a STREQUAL b)
        list(APPEND differ ${name})
        if(DIFFOSCOPE)
            execute_process(COMMAND ${DIFFOSCOPE} "${DIST}/${name}" "${again}/${name}")
        endif()
    endif()
endforeach()
if(differ)
    message(FATAL_ERROR "Made twice, these differ: ${differ}")
endif()
list(LENGTH first count)
message(STATUS "All ${count} files are the same")

if(signing MATCHES "GNUPGHOME")
    # Each signature verifies against the release's keyring, and a changed SHA256SUMS does not.
    set(keyring "${again}/fn-archive-keyring.pgp")
    set(checked 0)
    foreach(name IN LISTS first)
        if(name MATCHES "^fn-archive-keyring")
            continue()
        elseif(name MATCHES "(^|/)InRelease$")
            set(signed "") # clearsigned
        elseif(name MATCHES "^(.*)\\.(asc|sig|gpg)$")
            set(signed "${again}/${CMAKE_MATCH_1}")
        else()
            continue()
        endif()
        execute_process(COMMAND ${GPGV} --keyring "${keyring}" "${again}/${name}" ${signed}
                        RESULT_VARIABLE bad OUTPUT_QUIET ERROR_VARIABLE said)
        if(bad)
            message(FATAL_ERROR "${name} does not verify:\n${said}")
        endif()
        math(EXPR checked "${checked} + 1")
    endforeach()
    file(READ "${again}/SHA256SUMS" sums)
    file(WRITE "${WORK}/SHA256SUMS" "${sums}${sums}")
    execute_process(COMMAND ${GPGV} --keyring "${keyring}" "${again}/SHA256SUMS.asc"
                            "${WORK}/SHA256SUMS"
                    RESULT_VARIABLE bad OUTPUT_QUIET ERROR_QUIET)
    if(NOT bad)
        message(FATAL_ERROR "A changed SHA256SUMS verifies against SHA256SUMS.asc")
    endif()
    message(STATUS "All ${checked} signatures verify with gpgv, and a changed SHA256SUMS "
                   "does not")
endif()
if(NOT place STREQUAL WORK)
    file(REMOVE_RECURSE "${place}")
endif()
