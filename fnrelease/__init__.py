# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's and the tests' script logic, run by Debian's python3, as
`python3 -m fnrelease.MODULE` or as a file."""
