// SPDX-License-Identifier: MIT
/* Preloaded into twinlode-cli by the clean-up and restore race tests: runs another
 * program's action (a shell command) exactly at one system call of the clean-up or
 * restore, before or after it, once, so that a race is put in its window every time.
 *   TWINLODE_HOSTILE_CALL  renameat2, linkat, info (the open that creates a trash
 *                          information file), pread (a block of the compare) or
 *                          dedupe (a FIDEDUPERANGE call that asks to share bytes)
 *   TWINLODE_HOSTILE_WHEN  before (default) or after
 *   TWINLODE_HOSTILE_SKIP  how many of those calls pass first (default 0)
 *   TWINLODE_HOSTILE_DO    the command, run with sh -c; it runs without this library
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

static char call[32], when[16], action[8192];
static int done, skip;

__attribute__((constructor)) static void ReadSettings(void)
{
    const char* c = getenv("TWINLODE_HOSTILE_CALL");
    const char* w = getenv("TWINLODE_HOSTILE_WHEN");
    const char* a = getenv("TWINLODE_HOSTILE_DO");
    snprintf(call, sizeof call, "%s", c ? c : "");
    snprintf(when, sizeof when, "%s", w ? w : "before");
    snprintf(action, sizeof action, "%s", a ? a : "");
    const char* s = getenv("TWINLODE_HOSTILE_SKIP");
    skip = s ? atoi(s) : 0;
    unsetenv("LD_PRELOAD");
    /* The action may signal the program: kill -INT $TWINLODE_HOSTILE_PID */
    char pid[32];
    snprintf(pid, sizeof pid, "%d", (int)getpid());
    setenv("TWINLODE_HOSTILE_PID", pid, 1);
}

static void Hostile(const char* name, const char* moment)
{
    if (done || !action[0] || strcmp(name, call) != 0 || strcmp(moment, when) != 0)
        return;
    if (skip > 0)
    {
        --skip;
        return;
    }
    done = 1;
    /* Not system(): it ignores SIGINT in the caller, and the action may send one. */
    const pid_t child = fork();
    if (child == 0)
    {
        execl("/bin/sh", "sh", "-c", action, (char*)NULL);
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0)
        ;
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fprintf(stderr, "hostile action failed: %s\n", action);
}

int renameat2(int olddir, const char* oldname, int newdir, const char* newname, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    Hostile("renameat2", "before");
    const int result = real(olddir, oldname, newdir, newname, flags);
    Hostile("renameat2", "after");
    return result;
}

int linkat(int olddir, const char* oldname, int newdir, const char* newname, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    Hostile("linkat", "before");
    const int result = real(olddir, oldname, newdir, newname, flags);
    Hostile("linkat", "after");
    return result;
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset)
{
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    Hostile("pread", "before");
    const ssize_t result = real(fd, buffer, size, offset);
    Hostile("pread", "after");
    return result;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...);
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    /* A call that asks for nothing only asks whether the file system can share. */
    const int dedupe = request == FIDEDUPERANGE && ((struct file_dedupe_range*)argument)->src_length > 0;
    if (dedupe)
        Hostile("dedupe", "before");
    const int result = real(fd, request, argument);
    const int error = errno;
    if (dedupe)
        Hostile("dedupe", "after");
    errno = error;
    return result;
}

static int Open(const char* symbol, int dir, const char* name, int flags, mode_t mode)
{
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, symbol);
    const size_t length = strlen(name);
    const int info = (flags & O_CREAT) && length > 10 && strcmp(name + length - 10, ".trashinfo") == 0;
    if (info)
        Hostile("info", "before");
    const int result = real(dir, name, flags, mode);
    if (info)
        Hostile("info", "after");
    return result;
}

static mode_t ModeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

/* Parts of the program are built with 64-bit file offsets and call the *64 names. */
int openat(int dir, const char* name, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return Open("openat", dir, name, flags, mode);
}

int openat64(int dir, const char* name, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return Open("openat64", dir, name, flags, mode);
}
