// Process facts: environment, the library's own file, thread ids, debugger
// presence and the file handle limit.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/posix/drives.h"
#include "platform/seam.h"

// The result tells an unset variable from an empty one: a variable set to "" yields 1 with empty
// text.
int plat_env_get(const char *name, char *out, size_t size) {
    const char *value = getenv(name);
    vx_copy(out, value, size);
    return value != nullptr;
}

int plat_temp_dir(char *out, size_t size) {
    const char *value = getenv("TEMP");
    if (!value || !*value) value = getenv("TMPDIR");
    const int named = value && *value ? 2 : 1;
    vx_copy(out, named == 2 ? value : "/tmp", size);
    return named;
}

// The Linux directory of a search place into dir; false when there is none.
static bool search_place_dir(int place, char (&dir)[4096]) {
    if (const char *fake = seam_search_place_override(place)) {
        vx_copy(dir, fake);
        return fake[0] != 0;
    }
    if (place == PLAT_PLACE_EXE_DIR) {
        ssize_t n = readlink("/proc/self/exe", dir, sizeof dir - 1);
        if (n <= 0) return false;
        dir[n] = 0;
        char *slash = strrchr(dir, '/');
        if (!slash) return false;
        slash[slash == dir] = 0;  // the root keeps its slash
        return true;
    }
    if (place == PLAT_PLACE_CONFIG_HOME) {
        const char *config = getenv("XDG_CONFIG_HOME");
        const char *home = getenv("HOME");
        if (config && config[0] == '/')
            vx_copy(dir, config);
        else if (home && home[0] == '/')
            snprintf(dir, sizeof dir, "%s/.config", home);
        else
            return false;
        return true;
    }
    vx_copy(dir, "/etc");
    return place == PLAT_PLACE_SYSTEM;
}

int plat_search_place(int place, char *out, size_t size) {
    char dir[4096];
    vx_copy(out, "", size);
    if (!search_place_dir(place, dir)) return 0;
    if (plat_path_from_host(dir, out, size) == PLAT_FS_OK) return 1;
    vx_copy(out, "", size);
    return 0;
}

// The library's own file as the system resolved its path the first time it
// was asked: the file that was loaded and runs, whatever a link on that path
// names later (an upgrade that moves a link while the old library runs).  A
// child of fork has the same mapping and keeps it.  Empty when dladdr cannot
// tell the file.
static char module_host[4096];
static pthread_once_t module_once = PTHREAD_ONCE_INIT;

static void resolve_module(void) {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&plat_module_path), &info) || !info.dli_fname) return;
    if (!realpath(info.dli_fname, module_host)) vx_copy(module_host, info.dli_fname);
}

int plat_module_path(char *out, size_t size) {
    if (const char *fake = seam_module_path_override()) {
        vx_copy(out, fake, size);
        if (!fake[0]) return PLAT_FS_NOT_FOUND;
        return strlen(fake) < size ? PLAT_FS_OK : PLAT_FS_TOO_LONG;
    }
    pthread_once(&module_once, resolve_module);
    if (!module_host[0]) {
        vx_copy(out, "", size);
        return PLAT_FS_NOT_FOUND;
    }
    int kind = plat_path_from_host(module_host, out, size);
    return kind == PLAT_FS_OK || kind == PLAT_FS_TOO_LONG ? kind : PLAT_FS_NOT_FOUND;
}

// Each thread asks the system once.  A child made by fork is a new thread with
// the id of its own: the handler clears the forking thread's copy there.
static thread_local uint32_t thread_id;

static void forget_thread_id(void) { thread_id = 0; }

__attribute__((constructor)) static void watch_forks(void) {
    pthread_atfork(nullptr, nullptr, forget_thread_id);
}

uint32_t plat_thread_id(void) {
    // The kernel gives no thread the id 0, so 0 can mean "not asked yet".
    if (thread_id == 0) thread_id = static_cast<uint32_t>(syscall(SYS_gettid));
    return thread_id;
}

int plat_debugger_present(void) {
    int fake = seam_debugger_override();
    if (fake >= 0) return fake;
    // TracerPid is the seventh line, well inside the first 512 bytes even
    // with the longest escaped name; one read takes them.
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    ssize_t n;
    do n = read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    const char *line = strstr(text, "\nTracerPid:");
    return line && atoi(line + 11) != 0;
}

// Raises the soft limit to at least `n` where the hard limit allows. With n = 2048 and a hard
// limit of 1024 the soft limit still rises to 1024, but the result is 0. A soft limit already high
// enough is left alone, never lowered.
int plat_handle_count(unsigned n) {
    struct rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
    if (lim.rlim_cur >= n) return 1;
    lim.rlim_cur = (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < n) ? lim.rlim_max : n;
    return setrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur >= n;
}

void *plat_module_handle(void) {
    Dl_info info;
    return dladdr(reinterpret_cast<void *>(&plat_module_handle), &info) ? info.dli_fbase : nullptr;
}

void plat_exit_thread(uint32_t code) {
    pthread_exit(reinterpret_cast<void *>(static_cast<uintptr_t>(code)));
}

void plat_exit_process(uint32_t code) {
    // _exit runs no exit handlers and flushes no streams, so buffered output would be lost without
    // this.
    fflush(nullptr);
    _exit(static_cast<int>(code));
}
