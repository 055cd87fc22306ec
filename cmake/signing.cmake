# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Signing with the keys FN_SIGNING_KEY names (GnuPG's, from GNUPGHOME), one after the other: each
# file is signed by every key, as while one key replaces another, but an .rpm, which holds one
# signature, by the last. Every signature is made at one time, the release's (or the newest
# key's creation, if later: no key signs before it exists), and Ed25519 and RSA signatures are
# deterministic, so the same keys sign the same release with the same bytes.

# KEYS, in each function, is a list, or its items joined by commas, as a command's argument.

# fn_signing_key_list(VAR NAMED): the items of NAMED, as FN_SIGNING_KEY holds them: apart by
# spaces or commas.
function(fn_signing_key_list var named)
    string(REGEX REPLACE "[ ,;]+" ";" keys "${named}")
    list(REMOVE_ITEM keys "")
    set(${var} "${keys}" PARENT_SCOPE)
endfunction()

# fn_signing_keys(GPG NAMED KEYS TIME EPOCH): KEYS is the list of fingerprints that NAMED (as
# FN_SIGNING_KEY holds them: apart by spaces or commas) names; stops unless each is one secret
# key that can sign, and that with its primary key is still valid 90 days from now; sets TIME
# to when the release's signatures are made.
function(fn_signing_keys gpg named keys_var time_var epoch)
    fn_signing_key_list(keys "${named}")
    foreach(key IN LISTS keys)
        if(NOT key MATCHES "^[0-9A-F]+$")
            message(FATAL_ERROR "FN_SIGNING_KEY names ${key}: name each key by its fingerprint, "
                                "in capitals, without spaces")
        endif()
    endforeach()
    string(TIMESTAMP now "%s" UTC)
    math(EXPR horizon "${now} + 90 * 86400")
    set(time ${epoch})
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
        # The primary key, then each subkey: each that can sign and has not expired must stay
        # valid, and one at least must be able to sign.
        string(REGEX MATCHALL "(^|\n)(sec|ssb):[^\n]*" lines "${listing}")
        set(signers 0)
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            string(REPLACE ":" ";" fields "${line}")
            list(GET fields 0 type)
            list(GET fields 1 validity)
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
            if(expired OR NOT (usage MATCHES "s" OR type STREQUAL "sec"))
                continue() # a subkey that no longer signs, or never did
            endif()
            if(expires AND expires LESS horizon)
                set(which "") # the primary key; its subkeys are "*"
                if(type STREQUAL "ssb")
                    set(which " '*'")
                endif()
                message(FATAL_ERROR "The signing key ${fpr} expires on ${date}, within 90 days: "
                                    "extend it (gpg --quick-set-expire ${fpr} 2y${which}) or "
                                    "name another")
            endif()
            if(NOT usage MATCHES "s")
                continue()
            endif()
            math(EXPR signers "${signers} + 1")
            if(created GREATER time)
                set(time ${created})
            endif()
        endforeach()
        if(signers EQUAL 0)
            message(FATAL_ERROR "The key ${fpr} has no key that can sign")
        endif()
    endforeach()
    set(${keys_var} "${keys}" PARENT_SCOPE)
    set(${time_var} ${time} PARENT_SCOPE)
endfunction()

# fn_sign(GPG KEYS TIME FILE SIGNATURE OUTPUT): writes to OUTPUT the signature SIGNATURE, FILE's
# by each of KEYS, of the kind its name asks for: FILE.sig binary (pacman's), InRelease FILE
# clearsigned (apt's), any other armored and detached (FILE.asc; apt's Release.gpg).
function(fn_sign gpg keys time file signature output)
    string(REPLACE "," ";" keys "${keys}")
    set(users "")
    foreach(key IN LISTS keys)
        list(APPEND users --local-user ${key})
    endforeach()
    get_filename_component(name "${signature}" NAME)
    if(name STREQUAL "InRelease")
        set(kind --clearsign)
    elseif(name MATCHES "\\.sig$")
        set(kind --detach-sign)
    else()
        set(kind --armor --detach-sign)
    endif()
    execute_process(COMMAND ${gpg} --batch --yes --faked-system-time ${time}! ${users} ${kind}
                            --output "${output}" "${file}"
                    RESULT_VARIABLE failed ERROR_VARIABLE err)
    if(failed)
        message(FATAL_ERROR "gpg could not sign ${file}:\n${err}")
    endif()
endfunction()

# fn_sign_rpm(RPMSIGN GPG KEYS TIME FILE): FILE, an .rpm, signed inside by the last of KEYS.
function(fn_sign_rpm rpmsign gpg keys time file)
    string(REPLACE "," ";" keys "${keys}")
    list(GET keys -1 key)
    execute_process(COMMAND ${rpmsign} --define "__gpg ${gpg}" --define "_gpg_name ${key}"
                            --define "_gpg_sign_cmd_extra_args --faked-system-time ${time}!"
                            --addsign "${file}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE err ERROR_VARIABLE err)
    if(failed)
        message(FATAL_ERROR "rpmsign could not sign ${file} with ${key}:\n${err}")
    endif()
endfunction()
