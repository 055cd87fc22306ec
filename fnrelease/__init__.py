# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's script logic, run as `python3 -m fnrelease.MODULE` or as a file."""
