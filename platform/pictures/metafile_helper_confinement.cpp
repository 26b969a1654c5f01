#include "platform/pictures/metafile_helper_confinement.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <seccomp.h>

namespace {

// Enough for the font files that drawing text opens after start-up (the text renderer and the
// metafile library each keep a face open per font); the descriptors already open stay usable.
constexpr rlim_t OpenFileLimit = 64;

struct TFilterRelease {
    void operator()(void* Filter) const { seccomp_release(Filter); }
};
using TFilter = std::unique_ptr<void, TFilterRelease>;

bool Refuse(scmp_filter_ctx Filter, int Syscall, int Error = EPERM) {
    return seccomp_rule_add(Filter, SCMP_ACT_ERRNO(Error), Syscall, 0) == 0;
}

bool Refuse(scmp_filter_ctx Filter, int Syscall, scmp_arg_cmp Condition) {
    return seccomp_rule_add(Filter, SCMP_ACT_ERRNO(EPERM), Syscall, 1, Condition) == 0;
}

// Opening for writing, creating or truncating; Arg is the flags' argument index.
bool RefuseWriteOpens(scmp_filter_ctx Filter, int Syscall, unsigned Arg) {
    return Refuse(Filter, Syscall, SCMP_CMP(Arg, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_WRONLY)) &&
           Refuse(Filter, Syscall, SCMP_CMP(Arg, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDWR)) &&
           Refuse(Filter, Syscall, SCMP_CMP(Arg, SCMP_CMP_MASKED_EQ, O_CREAT, O_CREAT)) &&
           Refuse(Filter, Syscall, SCMP_CMP(Arg, SCMP_CMP_MASKED_EQ, O_TRUNC, O_TRUNC));
}

bool AddRules(scmp_filter_ctx Filter) {
    const auto self = static_cast<scmp_datum_t>(getpid());
    // Threads are still allowed (the painter may use a few); a process is a clone without
    // CLONE_THREAD. clone3 passes its flags in memory the filter cannot read, so it reports
    // itself missing and the C library falls back to clone.
    bool ok = Refuse(Filter, SCMP_SYS(fork)) && Refuse(Filter, SCMP_SYS(vfork)) &&
              Refuse(Filter, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) &&
              Refuse(Filter, SCMP_SYS(clone3), ENOSYS) && Refuse(Filter, SCMP_SYS(execve)) &&
              Refuse(Filter, SCMP_SYS(execveat));
    // No way out through the network or to local services.
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                     SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4)})
        ok = ok && Refuse(Filter, call);
    // Files are read only. openat2 takes its flags in memory, so it is refused and the C
    // library's openat is used.
    ok = ok && RefuseWriteOpens(Filter, SCMP_SYS(open), 1) &&
         RefuseWriteOpens(Filter, SCMP_SYS(openat), 2) &&
         Refuse(Filter, SCMP_SYS(openat2), ENOSYS) && Refuse(Filter, SCMP_SYS(creat)) &&
         Refuse(Filter, SCMP_SYS(io_uring_setup));
    for (int call :
         {SCMP_SYS(unlink),    SCMP_SYS(unlinkat), SCMP_SYS(rename),    SCMP_SYS(renameat),
          SCMP_SYS(renameat2), SCMP_SYS(mkdir),    SCMP_SYS(mkdirat),   SCMP_SYS(rmdir),
          SCMP_SYS(link),      SCMP_SYS(linkat),   SCMP_SYS(symlink),   SCMP_SYS(symlinkat),
          SCMP_SYS(mknod),     SCMP_SYS(mknodat),  SCMP_SYS(truncate),  SCMP_SYS(chmod),
          SCMP_SYS(fchmod),    SCMP_SYS(fchmodat), SCMP_SYS(chown),     SCMP_SYS(fchown),
          SCMP_SYS(lchown),    SCMP_SYS(fchownat), SCMP_SYS(utimensat), SCMP_SYS(mount),
          SCMP_SYS(umount2),   SCMP_SYS(chroot),   SCMP_SYS(pivot_root)})
        ok = ok && Refuse(Filter, call);
    // Signals to itself only; no tracing or writing into other processes; no higher limits.
    ok = ok && Refuse(Filter, SCMP_SYS(kill), SCMP_A0(SCMP_CMP_NE, self)) &&
         Refuse(Filter, SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_NE, self)) &&
         Refuse(Filter, SCMP_SYS(tkill)) && Refuse(Filter, SCMP_SYS(pidfd_open)) &&
         Refuse(Filter, SCMP_SYS(pidfd_send_signal)) && Refuse(Filter, SCMP_SYS(ptrace)) &&
         Refuse(Filter, SCMP_SYS(process_vm_writev)) &&
         Refuse(Filter, SCMP_SYS(process_vm_readv)) && Refuse(Filter, SCMP_SYS(setrlimit)) &&
         Refuse(Filter, SCMP_SYS(prlimit64), SCMP_A2(SCMP_CMP_NE, 0)) &&
         Refuse(Filter, SCMP_SYS(setpgid)) && Refuse(Filter, SCMP_SYS(setsid));
    return ok;
}

} // namespace

void CloseInheritedDescriptors() {
    if (close_range(3, ~0U, 0) == 0)
        return;
    // Kernels before 5.9: close them one by one, up to the limit of descriptors.
    const long last = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (last > 0 ? last : 65536); ++fd)
        close(static_cast<int>(fd));
}

bool ConfineHelper() {
    const rlimit files{OpenFileLimit, OpenFileLimit};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    const TFilter filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter)
        return false;
    // Any threads Qt started are bound too.
    if (seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1) != 0)
        return false;
    return AddRules(filter.get()) && seccomp_load(filter.get()) == 0;
}
