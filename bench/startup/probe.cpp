// Preloaded into a program that the start-up benchmark launches: notes when the program reaches each step
// of its start-up, and once it has swapped a frame onto a window that is viewable and covers the whole
// screen, writes what it noted to the file descriptor named by TAVIRMO_PROBE_FD, one "name nanoseconds"
// line each (CLOCK_MONOTONIC), then "end". The same probe goes into both programs the benchmark compares,
// so both are observed alike. It wraps library calls only; the programs carry no hooks of their own.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// What the probe watches; the times of each step stay 0 until it is seen.
struct Steps {
    std::int64_t loaded = 0;           // the probe's constructor: the program and its libraries are loaded
    std::int64_t display = 0;          // XOpenDisplay returned
    std::int64_t glxFirst = 0;         // first GLX call
    std::int64_t current = 0;          // the first context made current
    std::int64_t decodeStart = 0;      // the panorama's JPEG decoding
    std::int64_t decodeEnd = 0;
    std::int64_t scratchFolder = 0;    // the scratch folder made
    std::int64_t saveOpen = 0;         // the scratch bitmap (or its temporary) opened for writing
    std::int64_t saveEnd = 0;          // ... closed, or renamed into place
    std::int64_t readOpen = 0;         // the scratch bitmap opened to be read back
    std::int64_t readEnd = 0;          // ... closed
    std::int64_t uploadStart = 0;      // the panorama's glTexImage2D
    std::int64_t uploadEnd = 0;
    std::int64_t swap = 0;             // the first frame swapped onto a full-screen window
    long roundTrips = 0;               // replies waited for before that frame
    long syncs = 0;                    // XSync calls before that frame
};

constexpr unsigned kPanoramaMinimum = 1024;  // a picture this wide or wider is the panorama
constexpr const char* kScratchName = "tavirmo_panorama";
constexpr const char* kScratchFolder = "drusimet";

std::mutex mutex;
Steps steps;
std::atomic<bool> reported{false};
std::atomic<int> saveFd{-1};
std::atomic<int> readFd{-1};

std::int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

void NoteFirst(std::int64_t Steps::*field) {
    const std::int64_t t = Now();
    std::lock_guard lock(mutex);
    if (steps.*field == 0) steps.*field = t;
}

void Note(std::int64_t Steps::*field) {
    const std::int64_t t = Now();
    std::lock_guard lock(mutex);
    steps.*field = t;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsScratch(const char* path) { return path && std::strstr(path, kScratchName); }
bool IsScratchFolder(const char* path) {
    return path && std::strstr(path, kScratchFolder) && !std::strstr(path, kScratchName);
}

void Report() {
    const char* fdText = std::getenv("TAVIRMO_PROBE_FD");
    if (!fdText) return;
    const int fd = std::atoi(fdText);
    Steps s;
    {
        std::lock_guard lock(mutex);
        s = steps;
    }
    std::string out;
    auto line = [&out](const char* name, std::int64_t v) {
        out += name;
        out += ' ';
        out += std::to_string(v);
        out += '\n';
    };
    line("loaded", s.loaded);
    line("display", s.display);
    line("glx", s.glxFirst);
    line("current", s.current);
    line("decode_start", s.decodeStart);
    line("decode_end", s.decodeEnd);
    line("scratch_folder", s.scratchFolder);
    line("save_open", s.saveOpen);
    line("save_end", s.saveEnd);
    line("read_open", s.readOpen);
    line("read_end", s.readEnd);
    line("upload_start", s.uploadStart);
    line("upload_end", s.uploadEnd);
    line("swap", s.swap);
    line("round_trips", s.roundTrips);
    line("syncs", s.syncs);
    out += "end\n";
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t n = syscall(SYS_write, fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// Whether the drawable is a window that is viewable and covers the screen exactly. Asked after the swap
// on the same connection, so the answer comes once the server has taken the frame.
bool CoversScreen(Display* dpy, GLXDrawable drawable) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, drawable, &a) || a.map_state != IsViewable) return false;
    const Screen* screen = a.screen;
    if (a.width != WidthOfScreen(screen) || a.height != HeightOfScreen(screen)) return false;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(dpy, drawable, RootWindowOfScreen(screen), 0, 0, &x, &y, &child)) return false;
    return x == 0 && y == 0;
}

__attribute__((constructor)) void Loaded() { NoteFirst(&Steps::loaded); }

}  // namespace

extern "C" {

Display* XOpenDisplay(const char* name) {
    static auto next = Next<Display* (*)(const char*)>("XOpenDisplay");
    Display* dpy = next(name);
    NoteFirst(&Steps::display);
    return dpy;
}

int XSync(Display* dpy, Bool discard) {
    static auto next = Next<int (*)(Display*, Bool)>("XSync");
    if (!reported) {
        std::lock_guard lock(mutex);
        ++steps.syncs;
    }
    return next(dpy, discard);
}

xcb_generic_reply_t* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    static auto next = Next<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    if (!reported) {
        std::lock_guard lock(mutex);
        ++steps.roundTrips;
    }
    return static_cast<xcb_generic_reply_t*>(next(c, request, e));
}

xcb_generic_reply_t* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    static auto next = Next<void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    if (!reported) {
        std::lock_guard lock(mutex);
        ++steps.roundTrips;
    }
    return static_cast<xcb_generic_reply_t*>(next(c, request, e));
}

Bool glXQueryExtension(Display* dpy, int* errorBase, int* eventBase) {
    static auto next = Next<Bool (*)(Display*, int*, int*)>("glXQueryExtension");
    NoteFirst(&Steps::glxFirst);
    return next(dpy, errorBase, eventBase);
}

GLXFBConfig* glXChooseFBConfig(Display* dpy, int screen, const int* attributes, int* count) {
    static auto next = Next<GLXFBConfig* (*)(Display*, int, const int*, int*)>("glXChooseFBConfig");
    NoteFirst(&Steps::glxFirst);
    return next(dpy, screen, attributes, count);
}

GLXFBConfig* glXGetFBConfigs(Display* dpy, int screen, int* count) {
    static auto next = Next<GLXFBConfig* (*)(Display*, int, int*)>("glXGetFBConfigs");
    NoteFirst(&Steps::glxFirst);
    return next(dpy, screen, count);
}

Bool glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext context) {
    static auto next = Next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
    const Bool made = next(dpy, drawable, context);
    if (made && context) NoteFirst(&Steps::current);
    return made;
}

Bool glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext context) {
    static auto next = Next<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent");
    const Bool made = next(dpy, draw, read, context);
    if (made && context) NoteFirst(&Steps::current);
    return made;
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    static auto next = Next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    next(dpy, drawable);
    if (reported || !CoversScreen(dpy, drawable)) return;
    Note(&Steps::swap);
    if (!reported.exchange(true)) Report();
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto next =
        Next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    const bool panorama = width >= static_cast<GLsizei>(kPanoramaMinimum);
    if (panorama) NoteFirst(&Steps::uploadStart);
    next(target, level, internalFormat, width, height, border, format, type, pixels);
    if (panorama) NoteFirst(&Steps::uploadEnd);
}

boolean jpeg_start_decompress(j_decompress_ptr info) {
    static auto next = Next<boolean (*)(j_decompress_ptr)>("jpeg_start_decompress");
    const std::int64_t t = Now();
    const boolean started = next(info);
    if (info->output_width >= kPanoramaMinimum) {
        std::lock_guard lock(mutex);
        if (steps.decodeStart == 0) steps.decodeStart = t;
    }
    return started;
}

boolean jpeg_finish_decompress(j_decompress_ptr info) {
    static auto next = Next<boolean (*)(j_decompress_ptr)>("jpeg_finish_decompress");
    const boolean finished = next(info);
    if (info->output_width >= kPanoramaMinimum) NoteFirst(&Steps::decodeEnd);
    return finished;
}

// --- The scratch bitmap's file operations, whichever calls the program makes them with ---

namespace {

// Notes the scratch bitmap being opened; returns the descriptor.
int Opened(const char* path, int flags, int fd) {
    if (fd < 0 || !IsScratch(path)) return fd;
    if ((flags & O_ACCMODE) == O_WRONLY || (flags & O_EXCL)) {
        NoteFirst(&Steps::saveOpen);
        saveFd = fd;
    } else {
        NoteFirst(&Steps::readOpen);
        readFd = fd;
    }
    return fd;
}

}  // namespace

// The mode argument of an open call, there only when the flags ask for one.
#define PROBE_READ_MODE(flags, mode)                                     \
    mode_t mode = 0;                                                     \
    {                                                                    \
        va_list args;                                                    \
        va_start(args, flags);                                           \
        if ((flags) & (O_CREAT | O_TMPFILE)) mode = va_arg(args, mode_t); \
        va_end(args);                                                    \
    }

int open(const char* path, int flags, ...) {
    static auto next = Next<int (*)(const char*, int, ...)>("open");
    PROBE_READ_MODE(flags, mode);
    return Opened(path, flags, next(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    static auto next = Next<int (*)(const char*, int, ...)>("open64");
    PROBE_READ_MODE(flags, mode);
    return Opened(path, flags, next(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
    static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    PROBE_READ_MODE(flags, mode);
    return Opened(path, flags, next(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...) {
    static auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    PROBE_READ_MODE(flags, mode);
    return Opened(path, flags, next(dir, path, flags, mode));
}

int close(int fd) {
    static auto next = Next<int (*)(int)>("close");
    const int result = next(fd);
    if (fd >= 0) {
        int expected = fd;
        if (saveFd.compare_exchange_strong(expected, -1)) NoteFirst(&Steps::saveEnd);
        expected = fd;
        if (readFd.compare_exchange_strong(expected, -1)) NoteFirst(&Steps::readEnd);
    }
    return result;
}

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    if (result == 0 && IsScratch(to)) Note(&Steps::saveEnd);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromDir, from, toDir, to);
    if (result == 0 && IsScratch(to)) Note(&Steps::saveEnd);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    static auto next = Next<int (*)(const char*, mode_t)>("mkdir");
    const int result = next(path, mode);
    if (result == 0 && IsScratchFolder(path)) NoteFirst(&Steps::scratchFolder);
    return result;
}

int mkdirat(int dir, const char* path, mode_t mode) {
    static auto next = Next<int (*)(int, const char*, mode_t)>("mkdirat");
    const int result = next(dir, path, mode);
    if (result == 0 && IsScratchFolder(path)) NoteFirst(&Steps::scratchFolder);
    return result;
}

}  // extern "C"
