// The dump helper (vxdump64, vxdump32): a program of its own, installed
// beside the dump writer, that writes the dump of a failing process from a
// fresh process with a sound heap.  The fault filter starts it and talks to
// it over a socket pair (SOCK_SEQPACKET, one message each):
//
//   command line   the helper's end of the socket, the failing process's id,
//                  the writer's path ("" for none) and its name for the
//                  system's library search; of the descriptors it inherits
//                  the helper keeps that end and the standard streams only
//   helper         DUMP_WRITER_LOADED, or DUMP_NO_WRITER and it ends
//   filter         a DumpRequest, with the dump file as the message's
//                  descriptor (SCM_RIGHTS)
//   helper         the writer's result (1 written, 0 not), or
//                  DUMP_NOT_TRACEABLE when it may not read the process
#pragma once

#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>

#if UINTPTR_MAX > 0xffffffffu
#define PLAT_DUMP_HELPER "vxdump64"
#else
#define PLAT_DUMP_HELPER "vxdump32"
#endif

enum : int32_t { DUMP_NO_WRITER = 0, DUMP_WRITER_LOADED = 1, DUMP_NOT_TRACEABLE = -1 };

struct DumpRequest {
    uint32_t thread_id;  // the faulting thread
    int32_t dump_type;
    uint64_t fault;  // its PlatFault in the failing process's memory, 0 for none
};

// A request's message as both ends lay it out: the request as its data and
// room for the one descriptor that comes with it.
struct DumpMessage {
    struct iovec data;
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    struct msghdr header;
};

inline void dump_message_init(DumpMessage *message, DumpRequest *request) {
    memset(message, 0, sizeof *message);
    message->data.iov_base = request;
    message->data.iov_len = sizeof *request;
    message->header.msg_iov = &message->data;
    message->header.msg_iovlen = 1;
    message->header.msg_control = message->control;
    message->header.msg_controllen = sizeof message->control;
}
