// Linked into the test programs of the ThreadSanitizer tree only.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs
// in the parent's memory until it calls exec. GCC 12's ThreadSanitizer
// intercepts clone as if it were fork and, in the child, resets its state for a
// copy of a process that has lost its other threads; in a child that shares
// the parent's memory that reset is the parent's. From then on the thread that
// started the program ignores every lock and wait, so each later hand-over
// between it and another thread is reported as a race.
//
// Such a clone is therefore passed to the C library's clone directly. The
// child runs on the suspended parent's runtime state, as the parent itself
// would; what it calls there before exec (a signal's disposition, dup2,
// close) is what the parent would have done. Other clones, and threads, which
// the C library starts with clone3, keep the runtime's interception.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdlib>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction lookUp(void* handle)
{
    auto* found = reinterpret_cast<CloneFunction>(dlsym(handle, "clone"));
    if (!found)
        std::abort();
    return found;
}

CloneFunction cLibrarysClone()
{
    static const CloneFunction clone = lookUp(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD));
    return clone;
}

CloneFunction interceptedClone()
{
    static const CloneFunction clone = lookUp(RTLD_NEXT);
    return clone;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int clone(int (*function)(void*), void* stack, int flags,
                                                            void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    const CloneFunction target = (flags & CLONE_VM) && (flags & CLONE_VFORK) ? cLibrarysClone() : interceptedClone();
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
