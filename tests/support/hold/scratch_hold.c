/* Preloaded into the program by tests: holds it at one moment of its work on one file, so that a test
 * can act (send a signal, stop the X server) at exactly that moment, every time.
 *
 *   SCRATCH_HOLD_NAME  the file's name (its temporary names contain it)
 *   SCRATCH_HOLD_AT    the moments, separated by commas:
 *                        create  before the temporary file is made
 *                        write   in the first write to it, after half of the bytes
 *                        rename  right after it is renamed to the name
 *                        read    in the first large read of the name, after half of the bytes
 *                        unlink  before the name is removed
 *   SCRATCH_HOLD_DIR   a folder: at a moment the shim makes "at-<moment>" there and waits until the test
 *                      makes "go-<moment>".
 * Each moment holds once. Only async-signal-safe calls are used while holding, as a hold may be inside a
 * signal handler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum { kLargeRead = 4096 };

static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static ssize_t (*real_read)(int, void*, size_t);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_rename)(const char*, const char*);
static int (*real_unlinkat)(int, const char*, int);

static int tempFd = -1;  /* the temporary file being written */
static int readFd = -1;  /* the file opened under the name */
static char held[8][16]; /* moments already held */
static int heldCount;

static void Init(void) {
    if (real_openat) return;
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    real_writev = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    real_renameat = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    real_rename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    real_unlinkat = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
    real_openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
}

static const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static int IsName(const char* path) {
    const char* name = getenv("SCRATCH_HOLD_NAME");
    return name && path && strcmp(BaseName(path), name) == 0;
}

static int IsTemporary(const char* path) {
    const char* name = getenv("SCRATCH_HOLD_NAME");
    return name && path && !IsName(path) && strstr(BaseName(path), name) != NULL;
}

/* True the first time a moment that SCRATCH_HOLD_AT names comes. */
static int Wanted(const char* moment) {
    const char* list = getenv("SCRATCH_HOLD_AT");
    if (!list) return 0;
    const size_t length = strlen(moment);
    int listed = 0;
    for (const char* p = list; *p;) {
        const char* comma = strchr(p, ',');
        const size_t n = comma ? (size_t)(comma - p) : strlen(p);
        if (n == length && strncmp(p, moment, n) == 0) listed = 1;
        p += n + (comma ? 1 : 0);
    }
    if (!listed) return 0;
    for (int i = 0; i < heldCount; ++i)
        if (strcmp(held[i], moment) == 0) return 0;
    if (heldCount < 8) strncpy(held[heldCount++], moment, sizeof held[0] - 1);
    return 1;
}

static void Hold(const char* moment) {
    const char* dir = getenv("SCRATCH_HOLD_DIR");
    if (!dir) return;
    char at[4096], go[4096];
    snprintf(at, sizeof at, "%s/at-%s", dir, moment);
    snprintf(go, sizeof go, "%s/go-%s", dir, moment);
    const int fd = real_openat(AT_FDCWD, at, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    const struct timespec pause = {0, 5 * 1000 * 1000};
    while (access(go, F_OK) != 0) nanosleep(&pause, NULL);
}

static int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
    Init();
    const int temporary = (flags & O_CREAT) && (flags & O_EXCL) && IsTemporary(path);
    if (temporary && Wanted("create")) Hold("create");
    const int fd = real_openat(dirfd, path, flags, mode);
    if (fd >= 0 && temporary) tempFd = fd;
    if (fd >= 0 && IsName(path)) readFd = fd;
    return fd;
}

static mode_t ModeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    Init();
    if (fd >= 0 && fd == tempFd && count > 1 && Wanted("write")) {
        const ssize_t n = real_write(fd, buffer, count / 2);
        Hold("write");
        return n;
    }
    return real_write(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    Init();
    if (fd >= 0 && fd == tempFd && count > 1 && Wanted("write")) {
        const ssize_t n = real_writev(fd, parts, count / 2);
        Hold("write");
        return n;
    }
    if (fd >= 0 && fd == tempFd && count == 1) return write(fd, parts[0].iov_base, parts[0].iov_len);
    return real_writev(fd, parts, count);
}

ssize_t read(int fd, void* buffer, size_t count) {
    Init();
    if (fd >= 0 && fd == readFd && count > kLargeRead && Wanted("read")) {
        const ssize_t n = real_read(fd, buffer, count / 2);
        Hold("read");
        return n;
    }
    return real_read(fd, buffer, count);
}

int close(int fd) {
    static int (*real_close)(int);
    if (!real_close) real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (fd == tempFd) tempFd = -1;
    if (fd == readFd) readFd = -1;
    return real_close(fd);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    Init();
    const int result = real_renameat(fromDir, from, toDir, to);
    if (result == 0 && IsName(to) && Wanted("rename")) Hold("rename");
    return result;
}

int rename(const char* from, const char* to) {
    Init();
    const int result = real_rename(from, to);
    if (result == 0 && IsName(to) && Wanted("rename")) Hold("rename");
    return result;
}

int unlinkat(int dirfd, const char* path, int flags) {
    Init();
    if (IsName(path) && Wanted("unlink")) Hold("unlink");
    return real_unlinkat(dirfd, path, flags);
}
