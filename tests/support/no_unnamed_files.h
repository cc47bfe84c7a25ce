// Makes this process (and what it starts) live as on a file system that cannot make a file
// without a name: every open with O_TMPFILE fails with EOPNOTSUPP, as on vfat, older NFS or FUSE.
// A seccomp filter, so it holds for any library's open and under the sanitizers alike. For the
// child side of a test process; it cannot be undone.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace qql::test {

#if defined(__x86_64__)
inline constexpr unsigned kNativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kNativeArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned kNativeArch = 0;  // refuseUnnamedFiles() gives false
#endif

// Whether the filter is in place.
inline bool refuseUnnamedFiles() {
    if (kNativeArch == 0) return false;
    // O_TMPFILE is O_DIRECTORY and a bit of its own: that bit tells it from any other open.
    constexpr unsigned kUnnamedBit = O_TMPFILE & ~O_DIRECTORY;
    constexpr unsigned kRefused = SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA);
    const auto argument = [](int n) {
        // The low half of the argument: the flags are an int.
        return static_cast<unsigned>(offsetof(seccomp_data, args) + n * sizeof(__u64));
    };
    // Jumps count the instructions they pass over: 9 is "allow", 10 "refuse".
    sock_filter program[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 0, 7),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 4, 3),
#ifdef __NR_open
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 1, 0),
#else  // no open(2) beside openat(2) here
        /* 6 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 8 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
#endif
        /* 9 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, kRefused),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                            program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace qql::test
