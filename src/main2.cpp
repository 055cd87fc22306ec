// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

#include "main2.hpp"

// The C header, which every C library provides, rather than <cstdio>, which comes with a C++
// library: fn needs nothing of C++'s, and so builds against musl, which has none here.
#include <stdio.h> // NOLINT(modernize-deprecated-headers)

void fn()
{
    // A failed write goes unreported by design, so the result is ignored on purpose. The text
    // holds no conversion, so it is safe as the format itself.
    (void)printf("fn()");
}
