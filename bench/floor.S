/*
 * SPDX-FileCopyrightText: 2026 The fn developers
 * SPDX-License-Identifier: MIT
 *
 * The floor of bench/startup.sh: the least a process can do and still print fn(), one write
 * and exit, with no C library and nothing to relocate. The benchmark's times are ratios to it.
 * Another machine is added here with its own write and exit_group.
 */

#if defined(__x86_64__)
    .globl _start
_start:
    mov $1, %eax            /* write */
    mov $1, %edi
    lea msg(%rip), %rsi
    mov $4, %edx
    syscall
    mov $231, %eax          /* exit_group */
    xor %edi, %edi
    syscall
#elif defined(__i386__)
    .globl _start
_start:
    mov $4, %eax            /* write */
    mov $1, %ebx
    mov $msg, %ecx
    mov $4, %edx
    int $0x80
    mov $252, %eax          /* exit_group */
    xor %ebx, %ebx
    int $0x80
#elif defined(__aarch64__)
    .globl _start
_start:
    mov x8, #64             /* write */
    mov x0, #1
    adr x1, msg
    mov x2, #4
    svc #0
    mov x8, #94             /* exit_group */
    mov x0, #0
    svc #0
#elif defined(__arm__)
    .globl _start
_start:
    mov r7, #4              /* write */
    mov r0, #1
    adr r1, msg
    mov r2, #4
    svc #0
    mov r7, #248            /* exit_group */
    mov r0, #0
    svc #0
#elif defined(__riscv) && __riscv_xlen == 64
    .globl _start
_start:
    li a7, 64               /* write */
    li a0, 1
    lla a1, msg
    li a2, 4
    ecall
    li a7, 94               /* exit_group */
    li a0, 0
    ecall
#else
#error "no floor for this machine"
#endif
/* In the text, so that the program is one segment: the least for exec to map. */
msg:
    .ascii "fn()"
    .section .note.GNU-stack, "", %progbits
