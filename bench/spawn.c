// SPDX-FileCopyrightText: 2026 The fn developers
// SPDX-License-Identifier: MIT

// Runs programs side by side and measures what each one alone costs, for bench/startup.sh, and
// shows what a program's memory looks like as it exits, for the run-time hardening test.
//
//   spawn times ROUNDS BLOCK PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
//   spawn memory PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
//   spawn maps PROGRAM [ARG...]
//
// Every program runs in an empty environment, with standard input and output on /dev/null, and
// on whatever cores the spawner was given (bench/startup.sh pins it with taskset).
//
// times: ROUNDS rounds in which every program runs once, in an order that rotates each round
// and is shuffled anew each time it has come round, so that a busy moment of the machine falls
// on all of them. Each run's wall time is spawn to reap; its CPU time is the child's own
// user+sys (wait4). The rounds are cut into blocks of BLOCK; in each block each program's
// median is divided by the first program's, and the first's is taken from it. One line per
// program, in the order given:
//   wall_us wall_x min max wall_gap min max cpu_us cpu_x min max cpu_gap min max
// where *_us is the median of all its runs, *_x the median of its blocks' ratios, *_gap the
// median of its blocks' differences in µs, and each min, max their spread.
//
// memory: eleven runs of each under ptrace, stopped before its execve and at its exit, so that
// what is counted is the program's own and its exec's (VmHWM, and the faults from the execve
// on), not the memory of the process it was forked as. One line per program: hwm_kib faults.
//
// maps: one run under ptrace, stopped at its exit: its /proc/PID/maps, as it was then.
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
#include <sys/syscall.h>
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

// Copies the file at path to standard output.
static void copy_out(const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f)
        die(path);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        fwrite(buffer, 1, n, stdout);
    fclose(f);
}

// One run under ptrace, stopped at the entry of its execve and at its exit: there, with maps
// set, its /proc/PID/maps goes to standard output; otherwise its peak RSS at exit and its faults
// from the execve on.
static void traced_run(char* const* argv, int maps, double* hwm, double* faulted)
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
               (void*)(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEEXIT |
                       PTRACE_O_EXITKILL)) != 0) {
        kill(pid, SIGKILL);
        die("ptrace");
    }
    // The faults the exec itself takes (loading the program, setting up its stack) are the
    // program's: counting starts at the entry of the execve, found by stepping system calls.
    double at_execve = -1, at_exit = -1;
    int signal = 0, exec_seen = 0;
    for (;;) {
        int step = at_execve < 0 ? PTRACE_SYSCALL : PTRACE_CONT;
        if (ptrace(step, pid, NULL, (void*)(long)signal) != 0)
            die("ptrace");
        if (waitpid(pid, &status, 0) != pid)
            die("waitpid");
        if (!WIFSTOPPED(status))
            break;
        signal = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            struct __ptrace_syscall_info info;
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void*)sizeof info, &info) <= 0)
                die("ptrace");
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_execve)
                at_execve = faults(pid);
            continue;
        }
        switch (status >> 16) {
        case PTRACE_EVENT_EXEC:
            exec_seen = 1;
            break;
        case PTRACE_EVENT_EXIT:
            if (maps) {
                char path[64];
                snprintf(path, sizeof path, "/proc/%d/maps", (int)pid);
                copy_out(path);
            } else {
                *hwm = peak_rss(pid);
                at_exit = faults(pid);
            }
            break;
        default: // a signal for the program: it is passed on
            signal = WSTOPSIG(status);
        }
    }
    check_status(argv, status);
    if (at_execve < 0 || !exec_seen || (!maps && at_exit < 0)) {
        fprintf(stderr, "spawn: %s was not seen to exec and exit\n", argv[0]);
        exit(2);
    }
    if (!maps)
        *faulted = at_exit - at_execve;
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

static void usage(void)
{
    fprintf(stderr, "usage: spawn times ROUNDS BLOCK PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n"
                    "       spawn memory PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n"
                    "       spawn maps PROGRAM [ARG...]\n");
    exit(2);
}

// The median of each block of v (rounds runs of each of n programs), into out.
static void block_medians(const double* v, size_t n, long rounds, long block, double* out)
{
    double* part = malloc(block * sizeof *part);
    if (!part)
        die("malloc");
    for (size_t p = 0; p < n; p++)
        for (long b = 0; b < rounds / block; b++) {
            memcpy(part, &v[p * rounds + b * block], block * sizeof *part);
            out[p * (rounds / block) + b] = median(part, block);
        }
    free(part);
}

static void times(char** programs[], size_t n, long rounds, long block)
{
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
                wall[p * rounds + r] = w / 1e3;
                cpu[p * rounds + r] = c;
            }
        }
    }

    // Per kind (wall, CPU): the median of all runs, and the median and ends of the blocks'
    // ratios and differences to the first program.
    double result[64][2][7];
    long blocks = rounds / block;
    double *ratio = malloc(blocks * sizeof *ratio), *gap = malloc(blocks * sizeof *gap);
    double* block_median = malloc(n * blocks * sizeof *block_median);
    if (!ratio || !gap || !block_median)
        die("malloc");
    for (int kind = 0; kind < 2; kind++) {
        double* v = kind == 0 ? wall : cpu;
        block_medians(v, n, rounds, block, block_median);
        for (size_t p = 0; p < n; p++) {
            for (long b = 0; b < blocks; b++) {
                ratio[b] = block_median[p * blocks + b] / block_median[b];
                gap[b] = block_median[p * blocks + b] - block_median[b];
            }
            double* out = result[p][kind];
            out[0] = median(&v[p * rounds], rounds);
            out[1] = median(ratio, blocks); // sorts ratio: its ends are the spread
            out[2] = ratio[0];
            out[3] = ratio[blocks - 1];
            out[4] = median(gap, blocks);
            out[5] = gap[0];
            out[6] = gap[blocks - 1];
        }
    }
    for (size_t p = 0; p < n; p++) {
        for (int kind = 0; kind < 2; kind++) {
            const double* r = result[p][kind];
            printf("%s%.1f %.3f %.3f %.3f %.1f %.1f %.1f", kind ? " " : "", r[0], r[1], r[2], r[3],
                   r[4], r[5], r[6]);
        }
        printf("\n");
    }
}

int main(int argc, char** argv)
{
    if (argc < 3)
        usage();
    const char* mode = argv[1];
    int first = 2;
    long rounds = 0, block = 0;
    if (strcmp(mode, "times") == 0) {
        if (argc < 5)
            usage();
        rounds = atol(argv[2]);
        block = atol(argv[3]);
        if (block < 1 || rounds < block || rounds % block != 0) {
            fprintf(stderr, "spawn: ROUNDS must be a multiple of BLOCK\n");
            return 2;
        }
        first = 4;
    } else if (strcmp(mode, "memory") != 0 && strcmp(mode, "maps") != 0) {
        usage();
    }
    // Each program's arguments end at "--", which becomes the NULL that ends its argv.
    char** programs[64];
    size_t n = 0;
    for (int i = first; i < argc; i++) {
        if (i == first || argv[i - 1] == NULL) {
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

    if (strcmp(mode, "maps") == 0) {
        if (n != 1)
            usage();
        traced_run(programs[0], 1, NULL, NULL);
    } else if (strcmp(mode, "memory") == 0) {
        for (size_t p = 0; p < n; p++) {
            double h[memory_runs], f[memory_runs];
            for (int r = 0; r < memory_runs; r++)
                traced_run(programs[p], 0, &h[r], &f[r]);
            printf("%.0f %.0f\n", median(h, memory_runs), median(f, memory_runs));
        }
    } else {
        times(programs, n, rounds, block);
    }
    return 0;
}
