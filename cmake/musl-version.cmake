# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The version of Debian's source package musl that every musl target is built on (musl.cmake),
# and the SHA-256 of its .dsc, which names the SHA-256 of each of its files: what is fetched or
# found in the user's cache is built on only if it is these bytes.
# Included at configure by musl.cmake.
set(fn_musl_version 1.2.3-1) # bookworm's, as its musl-dev
set(fn_musl_sha256 243a7462e9c751da662c4c61d4c96b6318c796ba302b72f6cdf74ea5427a9b4f)
