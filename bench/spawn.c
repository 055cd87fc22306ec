// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// Runs programs side by side and measures what each one alone costs, for bench/startup.sh.
//
//   spawn ROUNDS BLOCK PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
//
// Every program runs in an empty environment, with standard input and output on /dev/null.
// First each one's memory: eleven runs under ptrace, stopped at its exec and at its exit, so
// that what is counted is the program's own (VmHWM, and the faults after its exec), not the
// memory of the process it was forked as. Then the times: ROUNDS rounds in which every program
// runs once, in an order that rotates each round and is shuffled anew each time it has come
// round, so that a busy moment of the machine falls on all of them. Each run's wall time is
// spawn to reap; its CPU time is the child's own user+sys (wait4). The rounds are cut into
// blocks of BLOCK; in each block each program's median is divided by the first program's.
// One line per program, in the order given:
//   wall_us wall_x wall_x_min wall_x_max cpu_us cpu_x cpu_x_min cpu_x_max hwm_kib faults
// where *_us is the median of all its runs, *_x the median of its blocks' ratios and *_min,
// *_max their spread.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { memory_runs = 11, warmup_rounds = 20 };

static char* empty_env[] = {NULL};
static int null_fd;

static void die(const char* what)
{
    perror(what);
    exit(2);
}

static int compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* v, size_t n)
{
    qsort(v, n, sizeof *v, compare);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static void check_status(char* const* argv, int status)
{
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn: %s did not exit 0 (status %#x)\n", argv[0], status);
        exit(2);
    }
}

// One run: its wall time (ns) and CPU time (µs).
static void timed_run(char* const* argv, double* wall, double* cpu)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, null_fd, 1);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    int error = posix_spawn(&pid, argv[0], &actions, NULL, argv, empty_env);
    if (error) {
        errno = error;
        die(argv[0]);
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        die("wait4");
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    check_status(argv, status);
    *wall = (end.tv_sec - start.tv_sec) * 1e9 + (end.tv_nsec - start.tv_nsec);
    *cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// Minor and major faults so far of the process pid, from /proc/pid/stat.
static double faults(pid_t pid)
{
    char path[64], text[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f || !fgets(text, sizeof text, f))
        die(path);
    fclose(f);
    unsigned long minor, major;
    // The name in parentheses may hold spaces: the fields are counted from its end.
    const char* p = strrchr(text, ')');
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %lu %*u %lu", &minor, &major) != 2) {
        fprintf(stderr, "spawn: cannot read %s\n", path);
        exit(2);
    }
    return (double)(minor + major);
}

// The peak resident set of the process pid's current memory, in KiB.
static double peak_rss(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        die(path);
    double kib = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %lf kB", &kib) == 1)
            break;
    fclose(f);
    if (kib < 0) {
        fprintf(stderr, "spawn: no VmHWM in %s\n", path);
        exit(2);
    }
    return kib;
}

// One run under ptrace: the peak RSS at its exit, and its faults from its exec to its exit.
static void memory_run(char* const* argv, double* hwm, double* faulted)
{
    pid_t pid = fork();
    if (pid < 0)
        die("fork");
    if (pid == 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        // The child leaves by _exit: exit would flush the parent's copied stdio buffers.
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) {
            perror("ptrace");
            _exit(127);
        }
        raise(SIGSTOP); // lets the parent set its options before the exec
        execve(argv[0], argv, empty_env);
        perror(argv[0]);
        _exit(127);
    }
    int status;
    if (waitpid(pid, &status, 0) != pid)
        die("waitpid");
    if (!WIFSTOPPED(status)) {
        fprintf(stderr, "spawn: %s could not be traced (status %#x)\n", argv[0], status);
        exit(2);
    }
    if (ptrace(PTRACE_SETOPTIONS, pid, NULL,
               (void*)(PTRACE_O_TRACEEXEC | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) != 0) {
        kill(pid, SIGKILL);
        die("ptrace");
    }
    double at_exec = -1, at_exit = -1;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_CONT, pid, NULL, (void*)(long)signal) != 0)
            die("ptrace");
        if (waitpid(pid, &status, 0) != pid)
            die("waitpid");
        if (!WIFSTOPPED(status))
            break;
        signal = 0;
        switch (status >> 16) {
        case PTRACE_EVENT_EXEC:
            at_exec = faults(pid);
            break;
        case PTRACE_EVENT_EXIT:
            *hwm = peak_rss(pid);
            at_exit = faults(pid);
            break;
        default: // a signal for the program: it is passed on
            signal = WSTOPSIG(status);
        }
    }
    check_status(argv, status);
    if (at_exec < 0 || at_exit < 0) {
        fprintf(stderr, "spawn: %s was not seen to exec and exit\n", argv[0]);
        exit(2);
    }
    *faulted = at_exit - at_exec;
}

// A fixed generator: the same orders on every run.
static unsigned next_random(void)
{
    static unsigned long long state = 0x9e3779b97f4a7c15ull;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (unsigned)(state >> 32);
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: spawn ROUNDS BLOCK PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n");
        return 2;
    }
    long rounds = atol(argv[1]), block = atol(argv[2]);
    if (block < 1 || rounds < block || rounds % block != 0) {
        fprintf(stderr, "spawn: ROUNDS must be a multiple of BLOCK\n");
        return 2;
    }
    // Each program's arguments end at "--", which becomes the NULL that ends its argv.
    char** programs[64];
    size_t n = 0;
    for (int i = 3; i < argc; i++) {
        if (i == 3 || argv[i - 1] == NULL) {
            if (n == sizeof programs / sizeof *programs) {
                fprintf(stderr, "spawn: too many programs\n");
                return 2;
            }
            programs[n++] = &argv[i];
        }
        if (strcmp(argv[i], "--") == 0)
            argv[i] = NULL;
    }
    null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0)
        die("/dev/null");

    double hwm[64], faulted[64];
    for (size_t p = 0; p < n; p++) {
        double h[memory_runs], f[memory_runs];
        for (int r = 0; r < memory_runs; r++)
            memory_run(programs[p], &h[r], &f[r]);
        hwm[p] = median(h, memory_runs);
        faulted[p] = median(f, memory_runs);
    }

    double *wall = malloc(n * rounds * sizeof *wall), *cpu = malloc(n * rounds * sizeof *cpu);
    if (!wall || !cpu)
        die("malloc");
    size_t order[64];
    for (size_t p = 0; p < n; p++)
        order[p] = p;
    for (long r = -warmup_rounds; r < rounds; r++) {
        if ((r + warmup_rounds) % (long)n == 0) // at the start of each full rotation
            for (size_t p = n - 1; p > 0; p--) {
                size_t q = next_random() % (p + 1), t = order[p];
                order[p] = order[q];
                order[q] = t;
            }
        for (size_t i = 0; i < n; i++) {
            size_t p = order[(i + (size_t)(r + warmup_rounds)) % n];
            double w, c;
            timed_run(programs[p], &w, &c);
            if (r >= 0) {
                wall[p * rounds + r] = w;
                cpu[p * rounds + r] = c;
            }
        }
    }

    // Per kind (wall, CPU): the median of all runs, and the median and ends of the blocks' ratios.
    double result[64][2][4];
    long blocks = rounds / block;
    double *ratio = malloc(blocks * sizeof *ratio), *part = malloc(block * sizeof *part);
    double* block_median = malloc(n * blocks * sizeof *block_median);
    if (!ratio || !part || !block_median)
        die("malloc");
    for (int kind = 0; kind < 2; kind++) {
        double* v = kind == 0 ? wall : cpu;
        for (size_t p = 0; p < n; p++)
            for (long b = 0; b < blocks; b++) {
                memcpy(part, &v[p * rounds + b * block], block * sizeof *part);
                block_median[p * blocks + b] = median(part, block);
            }
        for (size_t p = 0; p < n; p++) {
            for (long b = 0; b < blocks; b++)
                ratio[b] = block_median[p * blocks + b] / block_median[b];
            double* out = result[p][kind];
            out[0] = median(&v[p * rounds], rounds) / (kind == 0 ? 1e3 : 1);
            out[1] = median(ratio, blocks); // sorts ratio: its ends are the spread
            out[2] = ratio[0];
            out[3] = ratio[blocks - 1];
        }
    }
    for (size_t p = 0; p < n; p++) {
        const double *w = result[p][0], *c = result[p][1];
        printf("%.1f %.3f %.3f %.3f %.1f %.3f %.3f %.3f %.0f %.0f\n", w[0], w[1], w[2], w[3], c[0],
               c[1], c[2], c[3], hwm[p], faulted[p]);
    }
    return 0;
}
