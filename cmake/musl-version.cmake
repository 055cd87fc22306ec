# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The version of Debian's source package musl that every musl target is built on (musl.cmake),
# and the SHA-256 of its .dsc, which names the SHA-256 of each of its files: what is fetched or
# found in the user's cache is built on only if it is these bytes.
# Included at configure by musl.cmake, and by dist.cmake, which hands the override on to each
# target's build.
set(fn_musl_version 1.2.3-1) # bookworm's, as its musl-dev
set(fn_musl_sha256 243a7462e9c751da662c4c61d4c96b6318c796ba302b72f6cdf74ea5427a9b4f)
set(FN_MUSL_VERSION "" CACHE STRING
    "Debian's source package musl to build on in place of the pinned ${fn_musl_version}, with \
FN_MUSL_SHA256 (empty: the pinned one)")
set(FN_MUSL_SHA256 "" CACHE STRING "The SHA-256 of the .dsc of musl FN_MUSL_VERSION")
