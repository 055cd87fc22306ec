// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

#include "main2.hpp"

// Returning, rather than exiting another way, lets the C library flush the unterminated text.
int main()
{
    fn();
    return 0;
}
