# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""The release's helpers, each run as /usr/bin/python3 -m fnrelease.MODULE."""
