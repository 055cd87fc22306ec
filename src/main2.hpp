// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

#ifndef FN_MAIN2_HPP
#define FN_MAIN2_HPP

// Writes "fn()" to standard output, with no line terminator.
void fn();

#endif
