// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// The built program, started as a real process with its standard streams set up for each case:
// what reaches standard output, that standard error stays empty, and how the process ends.
//
//   fn_run_test [--skip=CASE:REASON]... [EMULATOR [ARG]...] PROGRAM
//
// A program built for another machine is started through its emulator. A case that cannot hold
// for this program or emulator is named with --skip, and shows as skipped with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> command;           // the emulator, if any, then the program
std::map<std::string, std::string> skipped; // case name to the reason

// Long enough for a loaded machine; only a program that waits for input gets near it.
constexpr auto hang_limit = std::chrono::seconds(20);

const std::string waiting_input = "input that must stay unread\n";

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() { reset(); }
    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            (void)close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe()
{
    std::array<int, 2> fds{-1, -1};
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return {Fd(fds[0]), Fd(fds[1])};
}

struct Terminal {
    Fd master;
    Fd slave;
};

Terminal make_terminal()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
    for (const int fd : {master, slave})
        (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    return {Fd(master), Fd(slave)};
}

Fd open_file(const char* path, int flags)
{
    Fd fd(open(path, flags | O_CLOEXEC));
    if (!fd)
        ADD_FAILURE() << path << ": " << std::strerror(errno);
    return fd;
}

enum class Out {
    pipe,
    file,
    terminal,
    closed,
    full,                    // /dev/full: every write fails with ENOSPC
    reader_gone,             // a pipe with no reader, SIGPIPE at its default
    reader_gone_sigpipe_ign, // the same, with SIGPIPE ignored by whoever started fn
};

enum class In {
    null,
    closed,
    terminal,
    waiting_pipe, // holds bytes, and its writer stays open: reading would take them or block
};

// A resource limit set for fn, as a rescue shell or a tight sandbox might.
enum class Limit {
    none,
    address_space, // 1 MiB in all
    descriptors,   // only 0, 1 and 2 can be open
};

struct Case {
    const char* name;
    Out out;
    In in;
    std::vector<std::string> args;
    bool empty_env;
    Limit limit = Limit::none;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

struct Outcome {
    std::string out; // what the test could see of standard output
    std::string err;
    std::string left_on_stdin;
    int status = 0;
    bool hung = false;
};

constexpr int setup_failed = 126; // the child's status when it could not start fn
constexpr int exec_failed = 127;
constexpr int poll_ms = 10;
constexpr std::size_t chunk = 4096;

// Reads what is there without blocking; false once the other side is gone for good.
bool drain(int fd, std::string& into)
{
    std::array<char, chunk> buf{};
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0)
            into.append(buf.data(), static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            return true;
        else
            return false; // end of file, or EIO from a terminal whose other side closed
    }
}

void set_nonblocking(const Fd& fd)
{
    (void)fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

Fd duplicate(const Fd& fd)
{
    return Fd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

// One of the child's standard streams: its end (none: closed in the child), and the test's end,
// which the test reads from or holds open for the whole run.
struct Stream {
    Fd child;
    Fd test;
};

Stream standard_output(Out out)
{
    Stream s;
    switch (out) {
    case Out::pipe: {
        Pipe p = make_pipe();
        s = {std::move(p.write), std::move(p.read)};
        break;
    }
    case Out::file: {
        std::string path = "/tmp/fn-run-test-XXXXXX";
        s.test = Fd(mkostemp(path.data(), O_CLOEXEC));
        if (!s.test)
            ADD_FAILURE() << "mkostemp: " << std::strerror(errno);
        (void)unlink(path.c_str());
        s.child = duplicate(s.test);
        break;
    }
    case Out::terminal: {
        Terminal t = make_terminal();
        s = {std::move(t.slave), std::move(t.master)};
        break;
    }
    case Out::closed:
        break;
    case Out::full:
        s.child = open_file("/dev/full", O_WRONLY);
        break;
    case Out::reader_gone:
    case Out::reader_gone_sigpipe_ign:
        s.child = std::move(make_pipe().write);
        break;
    }
    return s;
}

Stream standard_input(In in)
{
    Stream s;
    switch (in) {
    case In::null:
        s.child = open_file("/dev/null", O_RDONLY);
        break;
    case In::closed:
        break;
    case In::terminal: {
        Terminal t = make_terminal();
        s = {std::move(t.slave), std::move(t.master)};
        break;
    }
    case In::waiting_pipe: {
        Pipe p = make_pipe();
        if (write(p.write.get(), waiting_input.data(), waiting_input.size()) !=
            static_cast<ssize_t>(waiting_input.size()))
            ADD_FAILURE() << "could not fill the input pipe";
        s = {std::move(p.read), std::move(p.write)};
        break;
    }
    }
    return s;
}

// Starts fn with the case's arguments and environment on the given streams.
pid_t spawn(const Case& c, const Fd& in, const Fd& out, const Fd& err)
{
    // Everything the child needs is built before fork: after it, only async-signal-safe calls.
    std::vector<char*> argv;
    argv.reserve(command.size() + c.args.size() + 1);
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& a : c.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::array<char*, 1> no_env{nullptr};
    char** envp = c.empty_env ? no_env.data() : environ;
    const bool ignore_sigpipe = c.out == Out::reader_gone_sigpipe_ign;
    const bool address_space = c.limit == Limit::address_space;
    const int resource = address_space ? RLIMIT_AS : RLIMIT_NOFILE;
    const rlim_t most = address_space ? rlim_t{1024} * 1024 : 3;
    const rlimit limit{most, most};

    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Descriptors 0 to 2 are open in the test, so every source here is 3 or above.
    if (in ? dup2(in.get(), 0) < 0 : close(0) != 0)
        _exit(setup_failed);
    if (out ? dup2(out.get(), 1) < 0 : close(1) != 0)
        _exit(setup_failed);
    if (dup2(err.get(), 2) < 0)
        _exit(setup_failed);
    (void)signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (c.limit != Limit::none && setrlimit(resource, &limit) != 0)
        _exit(setup_failed);
    execve(argv[0], argv.data(), envp);
    _exit(exec_failed);
}

// Reads the given ends until they close and the child has ended, or kills it at the deadline.
void watch(pid_t pid, Fd& err, Fd& out, Outcome& result)
{
    set_nonblocking(err);
    if (out)
        set_nonblocking(out);
    const auto deadline = std::chrono::steady_clock::now() + hang_limit;
    bool reaped = false;
    while (!reaped || err || out) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.hung = true;
            if (!reaped) {
                (void)kill(pid, SIGKILL);
                (void)waitpid(pid, &result.status, 0);
            }
            return;
        }
        std::vector<pollfd> fds;
        for (const Fd* fd : {&err, &out})
            if (*fd)
                fds.push_back({fd->get(), POLLIN, 0});
        (void)poll(fds.data(), fds.size(), poll_ms);
        if (err && !drain(err.get(), result.err))
            err.reset();
        if (out && !drain(out.get(), result.out))
            out.reset();
        if (!reaped && waitpid(pid, &result.status, WNOHANG) == pid)
            reaped = true;
    }
}

Outcome run(const Case& c)
{
    Outcome result;
    Pipe err = make_pipe();
    Stream out = standard_output(c.out);
    Stream in = standard_input(c.in);
    // What is left on the input pipe afterwards is read through a descriptor of the test's own.
    Fd in_left = c.in == In::waiting_pipe ? duplicate(in.child) : Fd();

    const pid_t pid = spawn(c, in.child, out.child, err.write);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    in.child.reset();
    out.child.reset();
    err.write.reset();

    if (c.out == Out::file) {
        Fd none;
        watch(pid, err.read, none, result);
        std::array<char, chunk> buf{};
        const ssize_t n = pread(out.test.get(), buf.data(), buf.size(), 0);
        if (n > 0)
            result.out.assign(buf.data(), static_cast<std::size_t>(n));
    } else {
        watch(pid, err.read, out.test, result);
    }
    if (in_left) {
        set_nonblocking(in_left);
        (void)drain(in_left.get(), result.left_on_stdin);
    }
    return result;
}

std::vector<std::string> many_args()
{
    constexpr int many = 5000;
    std::vector<std::string> args;
    args.reserve(many);
    for (int i = 0; i < many; ++i)
        args.push_back("arg" + std::to_string(i));
    return args;
}

// One condition changes from the plain run in each case.
const std::vector<Case> cases = {
    {"plain", Out::pipe, In::null, {}, false},

    {"stdout_file", Out::file, In::null, {}, false},
    {"stdout_terminal", Out::terminal, In::null, {}, false},
    {"stdout_closed", Out::closed, In::null, {}, false},
    {"stdout_full", Out::full, In::null, {}, false},
    {"stdout_reader_gone", Out::reader_gone, In::null, {}, false},
    {"stdout_reader_gone_sigpipe_ignored", Out::reader_gone_sigpipe_ign, In::null, {}, false},

    {"stdin_closed", Out::pipe, In::closed, {}, false},
    {"stdin_terminal", Out::pipe, In::terminal, {}, false},
    {"stdin_waiting_pipe", Out::pipe, In::waiting_pipe, {}, false},

    {"args_several", Out::pipe, In::null, {"a", "b", "c"}, false},
    {"args_options", Out::pipe, In::null, {"--help", "--version", "-n", "-", "--"}, false},
    {"args_odd_bytes", Out::pipe, In::null, {"", "%s%n%x", "\n", "\r\n", "\xff\xfe", " "}, false},
    {"args_many", Out::pipe, In::null, many_args(), false},

    {"env_empty", Out::pipe, In::null, {}, true},
    {"env_empty_terminal", Out::terminal, In::terminal, {"x"}, true},

    {"limit_address_space", Out::pipe, In::null, {}, false, Limit::address_space},
    {"limit_descriptors", Out::pipe, In::null, {}, false, Limit::descriptors},
};

class RunFn : public testing::TestWithParam<Case> {};

TEST_P(RunFn, WritesTheTextAndExits)
{
    ASSERT_FALSE(command.empty()) << "pass the path of fn, after its emulator if it has one";
    const Case& c = GetParam();
    if (const auto skip = skipped.find(c.name); skip != skipped.end())
        GTEST_SKIP() << skip->second;
    const Outcome r = run(c);

    ASSERT_FALSE(r.hung) << "fn did not end; is it waiting for input?";
    EXPECT_EQ(r.err, "") << "standard error";

    switch (c.out) {
    case Out::pipe:
    case Out::file:
    case Out::terminal:
        // Exactly 66 6E 28 29: no line terminator, no CR added, nothing else.
        EXPECT_EQ(r.out, "fn()") << "standard output";
        break;
    default:
        break; // nothing the test can read
    }

    if (c.out == Out::reader_gone) {
        // No handler of its own: the default action ends it, as it would a shell pipeline.
        EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE)
            << "wait status " << r.status;
    } else {
        // A failed write is not reported: the exit status is 0 whatever became of the output.
        EXPECT_TRUE(WIFEXITED(r.status)) << "wait status " << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
    }

    if (c.in == In::waiting_pipe) {
        EXPECT_EQ(r.left_on_stdin, waiting_input) << "fn read its input";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFn, testing::ValuesIn(cases),
                         [](const auto& param) { return param.param.name; });

// The child's streams are set up with dup2 from descriptors the test opened. Were 0, 1 or 2
// closed when the test started, those could land on them and be clobbered.
void open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    open_standard_descriptors();
    testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view skip_option = "--skip=";
    int arg = 1;
    for (; arg < argc; ++arg) {
        const std::string_view option = argv[arg];
        if (option.substr(0, skip_option.size()) != skip_option)
            break;
        const std::string_view skip = option.substr(skip_option.size());
        const std::size_t colon = skip.find(':');
        const std::string name(skip.substr(0, colon));
        // A name that is no case would skip nothing, and hide that its case was renamed.
        if (std::none_of(std::begin(cases), std::end(cases),
                         [&](const Case& c) { return c.name == name; })) {
            std::cerr << "fn_run_test: --skip=" << name << ": no such case\n";
            return 2;
        }
        skipped[name] = colon == std::string_view::npos ? "" : skip.substr(colon + 1);
    }
    command.assign(argv + arg, argv + argc);
    return RUN_ALL_TESTS();
}
