# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# The release's repositories, as apt, dnf, zypper and pacman take them.
