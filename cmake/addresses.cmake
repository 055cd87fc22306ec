# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's addresses, FN_SOURCE_URL and FN_REPO_URL, as its files write them: in fn.sources
# (apt appends /apt/dists/...), fn.repo (dnf and zypper, /rpm/repodata/...) and the image's
# source annotation, and as arguments of the release's steps.
# Included at configure by dist.cmake, and by test/addresses.py's probe under `cmake -P`.

# fn_release_address(VAR NAME): VAR is the address that NAME holds, without a trailing slash
# (which would make ".../fn//apt"); stops unless it is an absolute http:// or https:// URL, a host
# then a path of the characters that a URL may hold, but those that break the files and commands
# that carry it: no space, quote, ";" (CMake's lists), "?" or "#" (a query or fragment, before
# the path the clients append), "\", brackets, or control character ("$" and "%", which a URL
# may hold, stay).
function(fn_release_address var name)
    set(value "${${name}}")
    string(REGEX REPLACE "([^/])/+$" "\\1" address "${value}")
    if(NOT address MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%!$&()*+,=:@/-]*)?$")
        message(FATAL_ERROR "${name} is \"${value}\": it must be an absolute http:// or https:// "
                            "URL, a host then a path of letters, digits and -._~%!$&()*+,=:@/ "
                            "alone (no space, quote, semicolon, control character, ?, # or \\)")
    endif()
    set(${var} "${address}" PARENT_SCOPE)
endfunction()
