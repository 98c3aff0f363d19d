// The dump helper (vxdump64, vxdump32): writes the crash dump of a failing
// process from a process of its own, whose heap is sound.  The kernel's fault
// filter starts it and talks to it as platform/posix/dump_helper.h says.  It
// loads the writer as the filter would (the path in the program directory,
// else the name through the system's library search) and calls it with the
// failing process's id and the exception information as that process's
// pointers (client pointers 1): the writer reads the process from outside.
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/crash.h"
#include "platform/posix/dump_helper.h"

namespace {

PlatDumpWrite load_writer(const char *path, const char *name) {
    const char *places[] = {path, name};
    for (const char *each : places) {
        if (!*each) continue;
        void *library = dlopen(each, RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        if (void *entry = dlsym(library, PLAT_DUMP_ENTRY))
            return reinterpret_cast<PlatDumpWrite>(entry);
        dlclose(library);
    }
    return nullptr;
}

// Closes what the failing process left open without close-on-exec: only
// the standard streams and the channel stay, so that the writer holds
// nothing else of that process's.  False when the descriptors cannot be
// listed.
bool close_inherited(int channel) {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return false;
    const int listing = dirfd(dir);
    while (struct dirent *entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);  // "." and ".." read as 0
        if (fd > 2 && fd != channel && fd != listing) close(fd);
    }
    closedir(dir);
    return true;
}

bool answer(int channel, int32_t value) {
    return send(channel, &value, sizeof value, MSG_NOSIGNAL) == sizeof value;
}

// The request and the dump file that comes with it; -1 when there is none.
int receive_request(int channel, DumpRequest *request) {
    DumpMessage message;
    dump_message_init(&message, request);
    if (recvmsg(channel, &message.header, MSG_CMSG_CLOEXEC) != sizeof *request) return -1;
    struct cmsghdr *descriptor = CMSG_FIRSTHDR(&message.header);
    if (!descriptor || descriptor->cmsg_level != SOL_SOCKET || descriptor->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    memcpy(&fd, CMSG_DATA(descriptor), sizeof fd);
    return fd;
}

// Whether this process may read the other's memory, which the system allows
// as it allows tracing it (Yama's rule included): one byte of the fault.
bool may_read(pid_t pid, uint64_t address) {
    char byte;
    struct iovec local = {&byte, 1};
    struct iovec remote = {reinterpret_cast<void *>(static_cast<uintptr_t>(address)), 1};
    return !address || process_vm_readv(pid, &local, 1, &remote, 1, 0) == 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "%s is started by the vxrt kernel to write a crash dump\n", argv[0]);
        return 2;
    }
    const int channel = atoi(argv[1]);
    const pid_t pid = static_cast<pid_t>(atoi(argv[2]));
    if (!close_inherited(channel)) return 1;
    PlatDumpWrite write = load_writer(argv[3], argv[4]);
    if (!answer(channel, write ? DUMP_WRITER_LOADED : DUMP_NO_WRITER) || !write) return 1;
    DumpRequest request;
    const int file = receive_request(channel, &request);
    if (file < 0) return 1;
    if (!may_read(pid, request.fault)) {
        answer(channel, DUMP_NOT_TRACEABLE);
        return 1;
    }
    PlatDumpException exception = {
        request.thread_id, reinterpret_cast<PlatFault *>(static_cast<uintptr_t>(request.fault)), 1};
    const int32_t written = write(nullptr, static_cast<uint32_t>(pid), file, request.dump_type,
                                  request.fault ? &exception : nullptr, nullptr, nullptr);
    answer(channel, written);
    return written ? 0 : 1;
}
