# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Makes the release once more, from a clone at another path, later, under another umask, time
# zone, locale and host name, by another user (when root can be one), without SOURCE_DATE_EPOCH
# and signed with a key made for it, and fails unless the signatures verify with gpgv (and not
# for a changed SHA256SUMS) and every other file is the same as in DIST, byte for byte;
# diffoscope, where installed, shows what differs. The key is made in FN_TEST_GNUPGHOME, which
# with-gnupg.sh gives and removes: never in a home of the user's.
#   with-gnupg.sh cmake -DSOURCE=... -DDIST=... -DWORK=... [-DDIFFOSCOPE=...] -P release-twice.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/paths.cmake)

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
# This release is signed, with a key made for it alone; the first one is not.
find_program(GPG gpg)
find_program(GPGV gpgv)
set(signing "")
set(gnupg "$ENV{FN_TEST_GNUPGHOME}")
if(GPG AND GPGV AND gnupg)
    set(gpg ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} ${GPG} --batch --quiet)
    execute_process(COMMAND ${gpg} --pinentry-mode loopback --passphrase ""
                            --quick-generate-key "fn release test <release-test@fn.invalid>"
                            ed25519 sign 1d
                    COMMAND_ERROR_IS_FATAL ANY ERROR_QUIET)
    execute_process(COMMAND ${gpg} --with-colons --list-secret-keys
                    OUTPUT_VARIABLE keys COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "\nfpr:+([0-9A-F]+):" fpr "${keys}")
    set(fpr ${CMAKE_MATCH_1})
    execute_process(COMMAND ${gpg} --output "${WORK}/key.gpg" --export ${fpr}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GNUPGHOME=${gnupg} gpgconf --kill all)
    set(signing GNUPGHOME=${gnupg} FN_SIGNING_KEY=${fpr})
else()
    message(STATUS "No gpg and gpgv, or no FN_TEST_GNUPGHOME: this release is not signed")
endif()

set(steps "umask ${other_umask} && cmake --preset dist && cmake --build --preset dist")
set(command env -u SOURCE_DATE_EPOCH HOME=${place} TZ=${other_tz} LC_ALL=${other_locale} ${signing}
            sh -c "${steps}")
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
if(signing)
    # Each signature verifies against the key alone, and a changed SHA256SUMS does not.
    fn_glob_escape(glob "${again}")
    file(GLOB signatures "${glob}/*.asc")
    list(TRANSFORM signatures REPLACE "\\.asc$" "")
    list(LENGTH signatures count)
    if(NOT count EQUAL 2)
        message(FATAL_ERROR "The signed release holds ${count} signatures, not 2")
    endif()
    foreach(signed IN LISTS signatures)
        execute_process(COMMAND ${GPGV} --keyring "${WORK}/key.gpg" "${signed}.asc" "${signed}"
                        RESULT_VARIABLE bad OUTPUT_QUIET ERROR_VARIABLE said)
        if(bad)
            message(FATAL_ERROR "${signed}.asc does not verify:\n${said}")
        endif()
    endforeach()
    file(READ "${again}/SHA256SUMS" sums)
    file(WRITE "${WORK}/SHA256SUMS" "${sums}${sums}")
    execute_process(COMMAND ${GPGV} --keyring "${WORK}/key.gpg" "${again}/SHA256SUMS.asc"
                            "${WORK}/SHA256SUMS"
                    RESULT_VARIABLE bad OUTPUT_QUIET ERROR_QUIET)
    if(NOT bad)
        message(FATAL_ERROR "A changed SHA256SUMS verifies against SHA256SUMS.asc")
    endif()
    message(STATUS "Both signatures verify with gpgv, and a changed SHA256SUMS does not")
endif()

# Every file but the signatures is the same; SHA256SUMS is compared without their lines.
set(kept "")
foreach(dir "${DIST}" "${again}")
    file(STRINGS "${dir}/SHA256SUMS" sums)
    list(FILTER sums EXCLUDE REGEX "\\.asc$")
    string(SHA256 sums "${sums}")
    list(APPEND kept ${sums})
endforeach()
list(GET kept 0 a)
list(GET kept 1 b)
if(NOT a STREQUAL b)
    list(APPEND differ SHA256SUMS)
endif()
fn_glob_escape(glob "${DIST}")
file(GLOB first RELATIVE "${DIST}" "${glob}/*")
fn_glob_escape(glob "${again}")
file(GLOB second RELATIVE "${again}" "${glob}/*")
list(FILTER first EXCLUDE REGEX "\\.asc$|^SHA256SUMS$")
list(FILTER second EXCLUDE REGEX "\\.asc$|^SHA256SUMS$")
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
message(STATUS "SHA256SUMS and all ${count} files it lists are the same, signatures aside")
if(NOT place STREQUAL WORK)
    file(REMOVE_RECURSE "${place}")
endif()
