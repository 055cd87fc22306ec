# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# A signed .rpm of the release differs from the one its build packed in its signature header
# alone: the lead, and the header and payload after the signature, are the unsigned package's,
# byte for byte, so that the signature adds nothing to what is installed. (rpmsign --delsign
# takes the signature out, and the space reserved for it too: it does not give back the
# unsigned file, only its header and payload.)
#   cmake -DSIGNED=fn-....rpm -DUNSIGNED=... -P rpm-signature.cmake

# parts(VAR FILE): FILE's lead, and what follows its signature header, as hexadecimal.
function(parts var file)
    file(READ "${file}" lead LIMIT 96 HEX)
    file(READ "${file}" start OFFSET 96 LIMIT 16 HEX)
    if(NOT start MATCHES "^8eade801")
        message(FATAL_ERROR "${file} has no signature header after its lead")
    endif()
    string(SUBSTRING "${start}" 16 8 entries)
    string(SUBSTRING "${start}" 24 8 data)
    math(EXPR size "96 + 16 + 16 * 0x${entries} + 0x${data}")
    math(EXPR size "(${size} + 7) / 8 * 8") # padded to 8 bytes
    file(READ "${file}" rest OFFSET ${size} HEX)
    set(${var} "${lead}" "${rest}" PARENT_SCOPE)
endfunction()

parts(signed "${SIGNED}")
parts(unsigned "${UNSIGNED}")
list(GET signed 1 rest)
string(LENGTH "${rest}" length)
if(length LESS 2000)
    message(FATAL_ERROR "${SIGNED} holds too little after its signature header")
endif()
file(SHA256 "${SIGNED}" a)
file(SHA256 "${UNSIGNED}" b)
if(a STREQUAL b)
    message(FATAL_ERROR "${SIGNED} is the unsigned package itself")
endif()
if(NOT signed STREQUAL unsigned)
    message(FATAL_ERROR "${SIGNED} differs from ${UNSIGNED} beyond its signature")
endif()
