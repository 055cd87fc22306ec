# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The version of Debian's source package musl that every musl target is built on (musl.cmake),
# and whose notice the release's tests expect.
# Included at configure by musl.cmake, and by test/release-artifacts.cmake under CTest.
set(fn_musl_version 1.2.3-1) # bookworm's, as its musl-dev
