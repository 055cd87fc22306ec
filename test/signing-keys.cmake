# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's check of its signing keys (cmake/signing.cmake), with keys made for each case in
# FN_TEST_GNUPGHOME: keys valid for a year or more that Debian 13's apt and rpm take (RSA 3072
# and 4096 with SHA-256 or SHA-512 bindings, a primary key that only certifies with a subkey
# that signs, one whose passphrase gpg-agent holds) sign, at the release's time or the newest
# key's creation, whichever is later; Ed25519 signs a release without .rpm packages, and is
# refused, naming rpm, with them (as a key or a subkey); RSA 2048 is refused; an expired key, one that (or whose primary key) expires
# within 90 days, by the clock whatever SOURCE_DATE_EPOCH says, one whose signing subkey expired,
# one that cannot sign, one under a passphrase that would have to be asked for, one of an
# algorithm or with a binding's hash that apt refuses, one that is not there, and one not named
# by its whole fingerprint are each refused, with the fingerprint and the date or the reason,
# also beside a good one. The release's signature is SHA-512's where key and gpg.conf ask SHA-1.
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

# key(VAR NAME ALGO USAGE EXPIRY [gpg options]): a new key's fingerprint.
function(key var name algo usage expiry)
    execute_process(COMMAND ${GPG} --batch --quiet --pinentry-mode loopback --passphrase ""
                            ${ARGN} --quick-generate-key "${name} <${name}@fn.invalid>" ${algo}
                            ${usage} ${expiry}
                    ERROR_VARIABLE err RESULT_VARIABLE failed)
    execute_process(COMMAND ${GPG} --batch --with-colons --list-keys "<${name}@fn.invalid>"
                    OUTPUT_VARIABLE listing ERROR_QUIET)
    if(failed OR NOT listing MATCHES "\nfpr:+([0-9A-F]+):")
        message(FATAL_ERROR "gpg made no key ${name}:\n${err}")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
# subkey(KEY ALGO EXPIRY [gpg options]): a signing subkey added to KEY.
function(subkey key algo expiry)
    execute_process(COMMAND ${GPG} --batch --quiet --pinentry-mode loopback --passphrase ""
                            ${ARGN} --quick-add-key ${key} ${algo} sign ${expiry}
                    RESULT_VARIABLE failed ERROR_VARIABLE err)
    if(failed)
        message(FATAL_ERROR "gpg added no subkey to ${key}:\n${err}")
    endif()
endfunction()
# RSA 3072, which every client takes, unless a case is about the algorithm (RSA 3072 keys are
# made in some 0.4 s, 4096 in 0.8, Ed25519 in 0.05).
key(good good rsa3072 sign 1y)
key(other other rsa3072 sign 2y)
key(soon soon rsa3072 sign 30d)
# A primary key that only certifies, soon to expire, with a subkey that signs for longer: its
# signatures die with it.
key(primary primary rsa3072 cert 30d)
subkey(${primary} rsa3072 2y)
# One that lasts, with a subkey that signs: taken.
key(certifier certifier rsa3072 cert 2y)
subkey(${certifier} rsa3072 1y)
# One whose only signing subkey expired.
key(lapsed lapsed rsa3072 cert 10y --faked-system-time 20200101T000000)
subkey(${lapsed} rsa3072 1y --faked-system-time 20200102T000000)
key(expired expired rsa3072 sign 1y --faked-system-time 20200101T000000)
key(certifies certifies rsa3072 cert 1y)
# What Debian 13's apt refuses, or will while a release signed today is installed, RSA that it
# takes, and what rpm cannot verify.
key(sha1 sha1 rsa3072 sign 1y --cert-digest-algo SHA1)
key(rsa1024 rsa1024 rsa1024 sign 1y)
key(rsa2048 rsa2048 rsa2048 sign 1y)
key(dsa dsa dsa2048 sign 1y)
key(rsa3072 rsa3072 rsa3072 sign 1y --cert-digest-algo SHA256)
key(rsa4096 rsa4096 rsa4096 sign 1y)
key(ed25519 ed25519 ed25519 sign 1y)
key(edsub edsub rsa3072 cert 2y)
subkey(${edsub} ed25519 1y)
# Under a passphrase, and asked for it after it was made (the agent forgets it on reload); then
# another, whose passphrase the agent is given beforehand, as the release's documents say.
file(APPEND "${gnupg}/gpg-agent.conf" "allow-preset-passphrase\n")
key(locked locked rsa3072 sign 1y --passphrase "another passphrase")
key(preset preset rsa3072 sign 1y --passphrase "a passphrase")
execute_process(COMMAND gpgconf --reload gpg-agent)
execute_process(COMMAND ${GPG} --batch --with-colons --with-keygrip --list-secret-keys ${preset}
                OUTPUT_VARIABLE listing ERROR_QUIET)
string(REGEX MATCH "\ngrp:+([0-9A-F]+):" keygrip "${listing}")
find_program(PRESET gpg-preset-passphrase PATHS /usr/lib/gnupg /usr/libexec NO_DEFAULT_PATH)
execute_process(COMMAND ${PRESET} --preset -P "a passphrase" ${CMAKE_MATCH_1}
                RESULT_VARIABLE failed)
if(NOT PRESET OR failed)
    message(FATAL_ERROR "gpg-preset-passphrase could not give gpg-agent the passphrase")
endif()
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

# Each case: the keys, the release's time, what the check must say, SOURCE_DATE_EPOCH ("-" for
# none), and "no rpm" where the release makes no .rpm packages.
set(rebuy "make a key that passes \\(gpg --quick-generate-key \"fn <fn@example.org>\" rsa3072 sign 2y\\)")
set(by_rpm "which the release's .rpm packages cannot be signed with: rpm 4.16 \\(Debian 11, RHEL 9\\) reports their EdDSA signature BAD and its dnf refuses them \\(GPG check FAILED\\), rpm 4.14 \\(RHEL 8, openSUSE Leap 15\\) is reported unable to import the key: ${rebuy}")
set(cases
    "a year|${good}|1000|time=${created}$"
    "an earlier key|${good}|${later}|time=${later}$"
    "two keys|${good} ${other}|1000|time=${newest}$"
    "two keys, by commas|${other},${good}|1000|time=${newest}$"
    "a primary key that certifies, a subkey that signs|${certifier}|1000|time=[0-9]+$"
    "RSA 3072, SHA-256 bindings|${rsa3072}|1000|time=[0-9]+$"
    "RSA 4096|${rsa4096}|1000|time=[0-9]+$"
    "Ed25519, no .rpm|${ed25519}|1000|time=[0-9]+$|-|no rpm"
    "Ed25519, .rpm packages|${ed25519}|1000|The signing key ${ed25519} is ed25519, ${by_rpm}"
    "an Ed25519 subkey, .rpm packages|${edsub}|1000|The signing key ${edsub}'s subkey [0-9A-F]+ is ed25519, ${by_rpm}"
    "RSA 2048|${rsa2048}|1000|The signing key ${rsa2048} is RSA 2048-bit, which Debian 13's apt refuses from 2030-02-01: ${rebuy}"
    "a passphrase that gpg-agent holds|${preset}|1000|time=[0-9]+$"
    "a primary key that expires soon|${primary}|1000|The signing key ${primary} expires on ${in30}"
    "by its key ID|${long_id}|1000|names ${long_id}, which is not the fingerprint of the key ${good}"
    "by its user ID|<good@fn.invalid>|1000|name each key by its fingerprint"
    "expires soon|${soon}|1000|The signing key ${soon} expires on ${in30}, within 90 days"
    "expires soon, years after SOURCE_DATE_EPOCH|${soon}|1000|The signing key ${soon} expires on ${in30}, within 90 days|1000000000"
    "beside a good one|${good} ${soon}|1000|The signing key ${soon} expires on ${in30}"
    "expired|${expired}|1000|The signing key ${expired} expired on 2020-12-3[01]"
    "cannot sign|${certifies}|1000|The key ${certifies} has no key that can sign"
    "its signing subkey expired|${lapsed}|1000|The key ${lapsed} has no key that can sign: its signing subkey [0-9A-F]+ expired on 2021-01-0[12]"
    "SHA-1 bindings|${sha1}|1000|The signing key ${sha1} binds its user ID \"sha1 <sha1@fn.invalid>\" with SHA-1, which Debian 13's apt refuses from 2026-02-01: bind it again with SHA-256 \\(gpg --cert-digest-algo SHA256 --quick-set-expire ${sha1} 2y\\) or ${rebuy}"
    "RSA 1024|${rsa1024}|1000|The signing key ${rsa1024} is RSA 1024-bit, which Debian 13's apt refuses from 2014-02-01: ${rebuy}"
    "DSA|${dsa}|1000|The signing key ${dsa} is DSA 2048-bit, which Debian 13's apt refuses from 2024-02-01: ${rebuy}"
    "a passphrase to ask for|${locked}|1000|The signing key ${locked} cannot sign without asking for its passphrase, as the release must \\(signing failed: No pinentry\\)"
    "not there|0123456789ABCDEF0123456789ABCDEF01234567|1000|names 0123456789ABCDEF0123456789ABCDEF01234567, which is not one secret key")
set(check "${WORK}/check.cmake")
file(WRITE "${check}" "
cmake_policy(VERSION 3.25)
include([[${CMAKE_CURRENT_LIST_DIR}/../cmake/signing.cmake]])
fn_signing_keys([[${GPG}]] \"\${KEYS}\" keys time \${EPOCH} \${RPM})
message(\"time=\${time}\")
")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 keys)
    list(GET case 2 epoch)
    list(GET case 3 expected)
    set(source_date "")
    set(rpm RPM)
    list(LENGTH case fields)
    if(fields GREATER 4)
        list(GET case 4 source_date)
        if(source_date STREQUAL "-")
            set(source_date "")
        else()
            set(source_date SOURCE_DATE_EPOCH=${source_date})
        endif()
    endif()
    if(fields GREATER 5)
        list(GET case 5 rpm)
        if(NOT rpm STREQUAL "no rpm")
            message(FATAL_ERROR "${name}: the sixth field is \"no rpm\" or nothing")
        endif()
        set(rpm "")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${source_date}
                            ${CMAKE_COMMAND} "-DKEYS=${keys}" -DEPOCH=${epoch} -DRPM=${rpm}
                            -P "${check}"
                    OUTPUT_VARIABLE said ERROR_VARIABLE said)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    string(STRIP "${said}" said)
    if(NOT said MATCHES "${expected}")
        message(SEND_ERROR "${name}: expected \"${expected}\", the check said:\n${said}")
    endif()
endforeach()

# The release's signature is SHA-512's, whatever the key and gpg.conf prefer: here SHA-1, which
# gpg would take, and apt refuse.
key(prefers prefers rsa3072 sign 1y --default-preference-list "SHA1 AES256 ZLIB")
created(made ${prefers})
file(APPEND "${gnupg}/gpg.conf" "personal-digest-preferences SHA1\n")
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/signing.cmake)
fn_sign(${GPG} ${prefers} ${made} "${check}" "${WORK}/check.cmake.asc" "${WORK}/check.cmake.asc")
execute_process(COMMAND ${GPG} --batch --list-packets "${WORK}/check.cmake.asc"
                OUTPUT_VARIABLE packets ERROR_QUIET)
string(REGEX MATCHALL "digest algo [0-9]+" digests "${packets}")
if(NOT digests STREQUAL "digest algo 10")
    message(SEND_ERROR "The release signs with ${digests}, not SHA-512's digest algo 10")
endif()
