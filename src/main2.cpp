#include "main2.hpp"

#include <cstdio>

void fn()
{
    // A failed write goes unreported by design, so the result is ignored on purpose. The text
    // holds no conversion, so it is safe as the format itself.
    (void)std::printf("fn()");
}
