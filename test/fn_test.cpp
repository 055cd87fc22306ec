// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// fn called in this process, with standard output sent to a file.

#include "main2.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

TEST(Fn, EachCallBuffersTheTextOnceWithNothingBetween)
{
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(std::fflush(stdout), 0);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(fileno(sink), STDOUT_FILENO), 0);

    fn();
    fn();
    // fn leaves the text in stdout's buffer: the C library writes it out at exit.
    struct stat before_flush {};
    (void)fstat(fileno(sink), &before_flush);
    const int flushed = std::fflush(stdout);

    ASSERT_GE(dup2(saved, STDOUT_FILENO), 0);
    (void)close(saved);
    EXPECT_EQ(before_flush.st_size, 0) << "fn flushed standard output itself";
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(contents(sink), "fn()fn()");
    (void)std::fclose(sink);
}

} // namespace
