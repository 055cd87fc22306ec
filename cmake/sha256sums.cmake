# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# Puts FILES, and nothing else, into DIR, with SHA256SUMS listing them as `sha256sum -c` reads.
#   cmake -DDIR=... -DFILES=a;b;... -P sha256sums.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(sums "")
list(SORT FILES)
foreach(path IN LISTS FILES)
    get_filename_component(name "${path}" NAME)
    file(COPY_FILE "${path}" "${DIR}/${name}")
    file(SHA256 "${path}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${DIR}/SHA256SUMS" "${sums}")
