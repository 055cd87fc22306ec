# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Signing with the keys FN_SIGNING_KEY names (GnuPG's, from GNUPGHOME), one after the other: each
# file is signed by every key, as while one key replaces another, but an .rpm, which holds one
# signature, by the last. Every signature is made at one time, the release's (or the newest
# key's creation, if later: no key signs before it exists), and RSA (and Ed25519) signatures are
# deterministic, so the same keys sign the same release with the same bytes.
# Included at configure by dist.cmake, which hands fnrelease/assemble.py the keys, the time and
# the digest to sign the release's files with, and by CPack (cpack/record.cmake
# signs the .rpm).

# KEYS, in each function, is a list, or its items joined by commas, as a command's argument.

# fn_signing_key_list(VAR NAMED): the items of NAMED, as FN_SIGNING_KEY holds them: apart by
# spaces or commas.
function(fn_signing_key_list var named)
    string(REGEX REPLACE "[ ,;]+" ";" keys "${named}")
    list(REMOVE_ITEM keys "")
    set(${var} "${keys}" PARENT_SCOPE)
endfunction()

# fn_signing_now(VAR): the time now, by the clock: string(TIMESTAMP) would give
# SOURCE_DATE_EPOCH's, which may be years back, and keys expire, and clients refuse, by the clock.
function(fn_signing_now var)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    unset(ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP now "%s" UTC)
    if(NOT saved STREQUAL "")
        set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    endif()
    set(${var} ${now} PARENT_SCOPE)
endfunction()

# What the strictest client of the release takes: Debian 13's apt, which verifies with sqv under
# its own policy (/usr/share/apt/default-sequoia.config) over Sequoia's standard one. Each entry
# is an algorithm and the time from which it is refused, 0 always, "-" never (docs/release.md).
# The hashes of the keys' own signatures, by OpenPGP's number:
set(fn_signing_hashes 1=MD5=0 2=SHA-1=1769904000 3=RIPEMD-160=0 8=SHA-256=- 9=SHA-384=-
                      10=SHA-512=- 11=SHA-224=1769904000 12=SHA3-256=- 14=SHA3-512=-)
# The hash of the release's own signatures, which the keys' preferences do not choose.
set(fn_signing_digest SHA512)

# fn_signing_refused(VAR KEY NOW RPM): VAR is why a client refuses KEY, a line of gpg's listing
# (sec or ssb), or will within 90 days of NOW, or within a key's life (RSA under 3072 bits);
# empty if every client takes it. RPM: the release makes .rpm packages, which the oldest rpm
# the release names verifies only signed by RSA (docs/release.md).
function(fn_signing_refused var line now rpm)
    string(REPLACE ":" ";" fields "${line}")
    list(GET fields 2 bits)
    list(GET fields 3 algo)
    list(GET fields 16 curve)
    set(until -)
    set(lasting OFF) # refused now, though the client takes it for years yet
    if(algo MATCHES "^[123]$")
        set(name "RSA ${bits}-bit")
        if(bits LESS 2048)
            set(until 1391212800) # 2014-02-01, Sequoia's
        elseif(bits LESS 3072)
            set(until 1896134400) # 2030-02-01: the packages signed today outlive it
            set(lasting ON)
        endif()
    elseif(algo STREQUAL "17")
        set(name "DSA ${bits}-bit")
        set(until 1706745600) # 2024-02-01, every size
    elseif(algo MATCHES "^(19|22)$" AND curve MATCHES "^(ed25519|nistp256|nistp384|nistp521)$")
        set(name "${curve}")
    elseif(algo MATCHES "^(19|22)$" AND curve MATCHES "^brainpoolP(256|384|512)r1$")
        set(name "${curve}")
        set(until 1832976000) # 2028-02-01
    else()
        set(${var} "of an algorithm (OpenPGP's ${algo} ${curve}) that Debian 13's apt is not "
                   "known to take" PARENT_SCOPE)
        return()
    endif()
    set(${var} "" PARENT_SCOPE)
    if(NOT until STREQUAL "-")
        math(EXPR horizon "${now} + 90 * 86400")
        if(lasting OR until LESS horizon)
            execute_process(COMMAND date -u -d @${until} +%Y-%m-%d
                            OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
            set(${var} "${name}, which Debian 13's apt refuses from ${date}" PARENT_SCOPE)
            return()
        endif()
    endif()
    if(rpm AND algo STREQUAL "22")
        string(CONCAT why "${name}, which the release's .rpm packages cannot be signed with: "
               "rpm 4.16 (Debian 11, RHEL 9) reports their EdDSA signature BAD and its dnf "
               "refuses them (GPG check FAILED), rpm 4.14 (RHEL 8, openSUSE Leap 15) is "
               "reported unable to import the key")
        set(${var} "${why}" PARENT_SCOPE)
    elseif(rpm AND NOT algo MATCHES "^[123]$")
        set(${var} "${name}, which the release's .rpm packages cannot be signed with: rpm 4.14 "
                   "(RHEL 8, openSUSE Leap 15) is not known to verify it, where every rpm "
                   "verifies RSA" PARENT_SCOPE)
    endif()
endfunction()

# fn_signing_bindings(PREFIX GPG FPR): what binds each part of the key FPR to it, as its public
# key holds them: for each user ID and subkey, its newest self-signature, which clients go by.
# PREFIX_parts lists the parts (u1, u2, ... for user IDs, the key ID for a subkey); for each,
# PREFIX_<part>_name, _created, _digest, and _back, the digest of a signing subkey's signature
# back (empty if none).
function(fn_signing_bindings prefix gpg fpr)
    string(SUBSTRING ${fpr} 24 16 primary)
    execute_process(COMMAND ${gpg} --batch --export-options export-minimal --export ${fpr}
                    COMMAND ${gpg} --batch --list-packets
                    OUTPUT_VARIABLE packets ERROR_QUIET)
    string(REPLACE ";" "," packets "${packets}")
    string(REPLACE "\n" ";" packets "${packets}")
    set(parts "")
    set(part "")
    set(users 0)
    set(self OFF)
    foreach(line IN LISTS packets)
        if(line MATCHES "^:user ID packet: (.*)$")
            math(EXPR users "${users} + 1")
            set(part u${users})
            set(name_${part} "user ID ${CMAKE_MATCH_1}")
            set(self OFF)
        elseif(line MATCHES "^:public sub key packet:")
            set(part pending)
            set(self OFF)
        elseif(part STREQUAL "pending" AND line MATCHES "^[ \t]+keyid: ([0-9A-F]+)")
            set(part ${CMAKE_MATCH_1})
            set(name_${part} "subkey ${CMAKE_MATCH_1}")
        elseif(line MATCHES "^:signature packet: algo [0-9]+, keyid ([0-9A-F]+)")
            set(self OFF)
            if(CMAKE_MATCH_1 STREQUAL primary AND part AND NOT part STREQUAL "pending")
                set(self ON)
                set(created "")
                set(digest "")
                set(back "")
            endif()
        elseif(self AND line MATCHES "^[ \t]+version [0-9]+, created ([0-9]+),.*sigclass 0x(..)")
            set(created ${CMAKE_MATCH_1})
            if(NOT CMAKE_MATCH_2 MATCHES "^1[0-38]$") # a revocation: not a binding
                set(self OFF)
            endif()
        elseif(self AND line MATCHES "^[ \t]+digest algo ([0-9]+),")
            set(digest ${CMAKE_MATCH_1})
        elseif(self AND line MATCHES "class 0x19, algo [0-9]+, digest algo ([0-9]+)")
            set(back ${CMAKE_MATCH_1})
        endif()
        # A signature is complete at its digest's line, and its signature back after it: kept
        # while it is the newest.
        if(self AND digest AND (NOT DEFINED created_${part} OR created GREATER_EQUAL created_${part}))
            if(NOT DEFINED created_${part})
                list(APPEND parts ${part})
            endif()
            set(created_${part} ${created})
            set(digest_${part} ${digest})
            set(back_${part} "${back}")
        endif()
    endforeach()
    set(${prefix}_parts "${parts}" PARENT_SCOPE)
    foreach(part IN LISTS parts)
        set(${prefix}_${part}_name "${name_${part}}" PARENT_SCOPE)
        set(${prefix}_${part}_created ${created_${part}} PARENT_SCOPE)
        set(${prefix}_${part}_digest ${digest_${part}} PARENT_SCOPE)
        set(${prefix}_${part}_back "${back_${part}}" PARENT_SCOPE)
    endforeach()
endfunction()

# fn_signing_hash_refused(VAR DIGEST NOW): why the client refuses a binding made with DIGEST, an
# OpenPGP hash's number, or will within 90 days of NOW; empty if it takes it.
function(fn_signing_hash_refused var digest now)
    set(${var} "" PARENT_SCOPE)
    set(entry "")
    foreach(hash IN LISTS fn_signing_hashes)
        if(hash MATCHES "^${digest}=")
            set(entry ${hash})
        endif()
    endforeach()
    if(NOT entry)
        set(${var} "hash ${digest}, which Debian 13's apt is not known to take" PARENT_SCOPE)
        return()
    endif()
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 1 name)
    list(GET entry 2 until)
    math(EXPR horizon "${now} + 90 * 86400")
    if(NOT until STREQUAL "-" AND until LESS horizon)
        execute_process(COMMAND date -u -d @${until} +%Y-%m-%d
                        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(${var} "${name}, which Debian 13's apt refuses from ${date}" PARENT_SCOPE)
    endif()
endfunction()

# fn_signing_keys(GPG NAMED KEYS TIME EPOCH [RPM]): KEYS is the list of fingerprints that NAMED
# (as FN_SIGNING_KEY holds them: apart by spaces or commas) names; stops unless each is one
# secret key that can sign without asking for a passphrase (none, or one preset in gpg-agent),
# that with its primary key is still valid 90 days from now, and that Debian 13's apt takes, and
# with RPM (the release makes .rpm packages) rpm too; sets TIME to when the release's signatures
# are made: EPOCH, or if later when the newest key, or binding, was made.
function(fn_signing_keys gpg named keys_var time_var epoch)
    cmake_parse_arguments(PARSE_ARGV 5 arg RPM "" "")
    fn_signing_key_list(keys "${named}")
    foreach(key IN LISTS keys)
        if(NOT key MATCHES "^[0-9A-F]+$")
            message(FATAL_ERROR "FN_SIGNING_KEY names ${key}: name each key by its fingerprint, "
                                "in capitals, without spaces")
        endif()
    endforeach()
    fn_signing_now(now)
    math(EXPR horizon "${now} + 90 * 86400")
    set(time ${epoch})
    set(new_key "gpg --quick-generate-key \"fn <fn@example.org>\" rsa3072 sign 2y")
    foreach(key IN LISTS keys)
        execute_process(COMMAND ${gpg} --batch --with-colons --fixed-list-mode
                                --list-secret-keys -- ${key}
                        OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE failed)
        string(REGEX MATCHALL "(^|\n)sec:[^\n]*\nfpr:+[0-9A-F]+:" primaries "${listing}")
        list(LENGTH primaries count)
        if(failed OR NOT count EQUAL 1)
            message(FATAL_ERROR "FN_SIGNING_KEY names ${key}, which is not one secret key of "
                                "GnuPG's keyring (GNUPGHOME): name each key by its fingerprint")
        endif()
        string(REGEX MATCH "fpr:+([0-9A-F]+):" fpr "${primaries}")
        set(fpr ${CMAKE_MATCH_1})
        if(NOT fpr STREQUAL key)
            message(FATAL_ERROR "FN_SIGNING_KEY names ${key}, which is not the fingerprint of "
                                "the key ${fpr}: name each key by its whole fingerprint")
        endif()
        fn_signing_bindings(bound ${gpg} ${fpr})
        # Its user IDs bind the primary key: the newest binding of each must be one the client
        # takes, and the release signs no earlier than it, as the client looks for one made
        # before the signature. A key whose bindings could not be read is not taken unread.
        if(NOT bound_parts MATCHES "(^|;)u")
            message(FATAL_ERROR "The signing key ${fpr}'s user IDs and their bindings cannot be "
                                "read (gpg --export-options export-minimal --export ${fpr} | "
                                "gpg --list-packets shows none)")
        endif()
        foreach(part IN LISTS bound_parts)
            if(part MATCHES "^u")
                fn_signing_hash_refused(why ${bound_${part}_digest} ${now})
                if(why)
                    message(FATAL_ERROR "The signing key ${fpr} binds its ${bound_${part}_name} "
                                        "with ${why}: bind it again with SHA-256 (gpg "
                                        "--cert-digest-algo SHA256 --quick-set-expire ${fpr} 2y) "
                                        "or make a key that passes (${new_key})")
                endif()
                if(bound_${part}_created GREATER time)
                    set(time ${bound_${part}_created})
                endif()
            endif()
        endforeach()
        # The primary key, then each subkey (with its fingerprint): each that can sign and has
        # not expired must stay valid, and be one the client takes, and one at least must sign.
        string(REGEX MATCHALL "(^|\n)(sec|ssb):[^\n]*\nfpr:+[0-9A-F]+:" lines "${listing}")
        set(signers 0)
        set(lapsed "")
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            string(REGEX MATCH "fpr:+([0-9A-F]+):$" subkey_fpr "${line}")
            set(subkey_fpr ${CMAKE_MATCH_1})
            string(REGEX REPLACE "\n.*" "" line "${line}")
            string(REPLACE ":" ";" fields "${line}")
            list(GET fields 0 type)
            list(GET fields 1 validity)
            list(GET fields 4 id)
            list(GET fields 5 created)
            list(GET fields 6 expires)
            list(GET fields 11 usage)
            if(validity STREQUAL "r")
                if(type STREQUAL "sec")
                    message(FATAL_ERROR "The signing key ${fpr} is revoked")
                endif()
                continue()
            endif()
            set(expired OFF)
            if(validity STREQUAL "e" OR (expires AND expires LESS_EQUAL now))
                set(expired ON)
            endif()
            if(expires)
                execute_process(COMMAND date -u -d @${expires} +%Y-%m-%d
                                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
            endif()
            if(expired AND type STREQUAL "sec")
                message(FATAL_ERROR "The signing key ${fpr} expired on ${date}: extend it "
                                    "(gpg --quick-set-expire ${fpr} 2y) or name another")
            endif()
            if(expired AND usage MATCHES "s")
                set(lapsed "${subkey_fpr} expired on ${date}")
                set(lapsed_fpr ${subkey_fpr})
            endif()
            if(expired OR NOT (usage MATCHES "s" OR type STREQUAL "sec"))
                continue() # a subkey that no longer signs, or never did
            endif()
            set(which "the signing key ${fpr}") # the primary key; its subkeys are named
            set(extend "gpg --quick-set-expire ${fpr} 2y")
            if(type STREQUAL "ssb")
                set(which "the signing key ${fpr}'s subkey ${subkey_fpr}")
                set(extend "${extend} ${subkey_fpr}")
            endif()
            if(expires AND expires LESS horizon)
                string(REGEX REPLACE "^t" "T" which "${which}")
                message(FATAL_ERROR "${which} expires on ${date}, within 90 days: extend it "
                                    "(${extend}) or name another")
            endif()
            fn_signing_refused(why "${line}" ${now} ${arg_RPM})
            if(why)
                string(REGEX REPLACE "^t" "T" which "${which}")
                message(FATAL_ERROR "${which} is ${why}: make a key that passes (${new_key})")
            endif()
            if(NOT usage MATCHES "s")
                continue()
            endif()
            if(type STREQUAL "ssb")
                # a subkey is bound by the primary key's signature, and binds it back by its own
                foreach(digest IN ITEMS "${bound_${id}_digest}" "${bound_${id}_back}")
                    set(why "no signature that gpg lists")
                    if(NOT digest STREQUAL "")
                        fn_signing_hash_refused(why "${digest}" ${now})
                    endif()
                    if(why)
                        message(FATAL_ERROR "The signing key ${fpr}'s subkey ${subkey_fpr} is "
                                            "bound with ${why}: add a new signing subkey "
                                            "(gpg --quick-add-key ${fpr} rsa3072 sign 2y) or "
                                            "make a key that passes (${new_key})")
                    endif()
                endforeach()
                if(bound_${id}_created GREATER time)
                    set(time ${bound_${id}_created})
                endif()
            endif()
            math(EXPR signers "${signers} + 1")
            if(created GREATER time)
                set(time ${created})
            endif()
        endforeach()
        if(signers EQUAL 0)
            set(said "")
            if(lapsed)
                string(CONCAT said ": its signing subkey ${lapsed}: extend it (gpg "
                       "--quick-set-expire ${fpr} 2y ${lapsed_fpr}) or add one (gpg "
                       "--quick-add-key ${fpr} rsa3072 sign 2y)")
            endif()
            message(FATAL_ERROR "The key ${fpr} has no key that can sign${said}")
        endif()
    endforeach()
    # A signature made as the release makes them, with no one to answer a passphrase's prompt:
    # a key under one signs only where gpg-agent has it already (gpg-preset-passphrase).
    foreach(key IN LISTS keys)
        execute_process(COMMAND ${gpg} --batch --pinentry-mode error --faked-system-time ${time}!
                                --digest-algo ${fn_signing_digest} --local-user ${key}
                                --detach-sign
                        INPUT_FILE ${CMAKE_CURRENT_FUNCTION_LIST_FILE} OUTPUT_QUIET
                        ERROR_VARIABLE err RESULT_VARIABLE failed TIMEOUT 60)
        if(failed)
            # gpg's own words, which may name files of GNUPGHOME, but for the reason
            string(REGEX MATCH "signing failed: [^\n]*" err "${err}")
            if(NOT failed MATCHES "^[0-9]+$")
                set(err "${failed}")
            endif()
            message(FATAL_ERROR "The signing key ${key} cannot sign without asking for its "
                                "passphrase, as the release must (${err}): preset it in "
                                "gpg-agent (allow-preset-passphrase in gpg-agent.conf, then "
                                "/usr/lib/gnupg/gpg-preset-passphrase --preset KEYGRIP) or "
                                "remove it (gpg --change-passphrase ${key})")
        endif()
    endforeach()
    set(${keys_var} "${keys}" PARENT_SCOPE)
    set(${time_var} ${time} PARENT_SCOPE)
endfunction()

# fn_sign_rpm(RPMSIGN GPG KEYS TIME FILE): FILE, an .rpm, signed inside by the last of KEYS.
function(fn_sign_rpm rpmsign gpg keys time file)
    string(REPLACE "," ";" keys "${keys}")
    list(GET keys -1 key)
    execute_process(COMMAND ${rpmsign} --define "__gpg ${gpg}" --define "_gpg_name ${key}"
                            --define "_gpg_digest_algo ${fn_signing_digest}"
                            --define "_gpg_sign_cmd_extra_args --faked-system-time ${time}!"
                            --addsign "${file}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE err ERROR_VARIABLE err)
    if(failed)
        message(FATAL_ERROR "rpmsign could not sign ${file} with ${key}:\n${err}")
    endif()
endfunction()
