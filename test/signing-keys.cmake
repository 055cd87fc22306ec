# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's check of its signing keys (cmake/signing.cmake), with keys made for each case in
# FN_TEST_GNUPGHOME: keys valid for a year or more sign, at the release's time or the newest
# key's creation, whichever is later; an expired key, one that (or whose primary key) expires
# within 90 days, one that cannot sign, one that is not there, and one not named by its whole
# fingerprint are each refused, with the fingerprint and the date, also beside a good one.
#   with-gnupg.sh cmake -DWORK=... -P signing-keys.cmake

set(gnupg "$ENV{FN_TEST_GNUPGHOME}")
find_program(GPG gpg)
if(NOT GPG OR NOT gnupg)
    message("skipped: needs gpg, and FN_TEST_GNUPGHOME from with-gnupg.sh")
    return()
endif()
set(ENV{GNUPGHOME} "${gnupg}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# key(VAR NAME USAGE EXPIRY [gpg options]): a new key's fingerprint.
function(key var name usage expiry)
    execute_process(COMMAND ${GPG} --batch --quiet --pinentry-mode loopback --passphrase ""
                            ${ARGN} --quick-generate-key "${name} <${name}@fn.invalid>" ed25519
                            ${usage} ${expiry}
                    ERROR_VARIABLE err RESULT_VARIABLE failed)
    execute_process(COMMAND ${GPG} --batch --with-colons --list-keys "<${name}@fn.invalid>"
                    OUTPUT_VARIABLE listing ERROR_QUIET)
    if(failed OR NOT listing MATCHES "\nfpr:+([0-9A-F]+):")
        message(FATAL_ERROR "gpg made no key ${name}:\n${err}")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
key(good good sign 1y)
key(other other sign 2y)
key(soon soon sign 30d)
# A primary key that only certifies, soon to expire, with a subkey that signs for longer: its
# signatures die with it.
key(primary primary cert 30d)
execute_process(COMMAND ${GPG} --batch --quiet --pinentry-mode loopback --passphrase ""
                        --quick-add-key ${primary} ed25519 sign 2y
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
    message(FATAL_ERROR "gpg added no subkey to ${primary}")
endif()
key(expired expired sign 1y --faked-system-time 20200101T000000)
key(certifies certifies cert 1y)
# created(VAR KEY): when KEY was made.
function(created var key)
    execute_process(COMMAND ${GPG} --batch --with-colons --list-keys ${key}
                    OUTPUT_VARIABLE listing ERROR_QUIET)
    string(REGEX MATCH "(^|\n)pub:[^:]*:[^:]*:[^:]*:[^:]*:([0-9]+):" created "${listing}")
    set(${var} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()
created(created ${good})
created(newest ${other})
if(created GREATER newest)
    set(newest ${created})
endif()
string(SUBSTRING ${good} 24 16 long_id)
string(TIMESTAMP today "%Y-%m-%d" UTC)
execute_process(COMMAND date -u -d "+30 days" +%Y-%m-%d OUTPUT_VARIABLE in30
                OUTPUT_STRIP_TRAILING_WHITESPACE)
math(EXPR later "${created} + 1000")

# Each case: the keys, the release's time, and what the check must say.
set(cases
    "a year|${good}|1000|time=${created}$"
    "an earlier key|${good}|${later}|time=${later}$"
    "two keys|${good} ${other}|1000|time=${newest}$"
    "two keys, by commas|${other},${good}|1000|time=${newest}$"
    "a primary key that expires soon|${primary}|1000|The signing key ${primary} expires on ${in30}"
    "by its key ID|${long_id}|1000|names ${long_id}, which is not the fingerprint of the key ${good}"
    "by its user ID|<good@fn.invalid>|1000|name each key by its fingerprint"
    "expires soon|${soon}|1000|The signing key ${soon} expires on ${in30}, within 90 days"
    "beside a good one|${good} ${soon}|1000|The signing key ${soon} expires on ${in30}"
    "expired|${expired}|1000|The signing key ${expired} expired on 2020-12-3[01]"
    "cannot sign|${certifies}|1000|The key ${certifies} has no key that can sign"
    "not there|0123456789ABCDEF0123456789ABCDEF01234567|1000|names 0123456789ABCDEF0123456789ABCDEF01234567, which is not one secret key")
set(check "${WORK}/check.cmake")
file(WRITE "${check}" "
cmake_policy(VERSION 3.25)
include([[${CMAKE_CURRENT_LIST_DIR}/../cmake/signing.cmake]])
fn_signing_keys([[${GPG}]] \"\${KEYS}\" keys time \${EPOCH})
message(\"time=\${time}\")
")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 keys)
    list(GET case 2 epoch)
    list(GET case 3 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} "-DKEYS=${keys}" -DEPOCH=${epoch} -P "${check}"
                    OUTPUT_VARIABLE said ERROR_VARIABLE said)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    string(STRIP "${said}" said)
    if(NOT said MATCHES "${expected}")
        message(SEND_ERROR "${name}: expected \"${expected}\", the check said:\n${said}")
    endif()
endforeach()
