// The dump writer: a minidump of a process, written by the dump helper
// (vxdump64, vxdump32) from a process of its own, or of the calling process
// from inside its signal handler.  Everything here is async-signal-safe:
// system calls, no heap, no stdio, no locks, buffers on the stack.  So it
// works in a process whose heap is corrupted or whose locks are held by the
// faulting thread.
//
// Streams: system information, exception, thread list, module list, memory
// list (the threads' stacks), and the Linux text streams (/proc/cpuinfo,
// /proc/PID/status, the command line, the auxiliary vector, /proc/PID/maps).
// Dump type bits: MD_WITH_DATA_SEGS adds the writable mappings of every
// module file to the memory list, MD_WITH_FULL_MEMORY adds every readable
// mapping as a 64-bit memory list; other bits are ignored.
//
// A dump of another process stops each of its threads but the faulting one
// with ptrace (PTRACE_SEIZE and PTRACE_INTERRUPT) and lists it with all its
// registers; the faulting thread's come from its signal context, and all
// threads go on when the dump is written.  A thread that cannot be stopped,
// and every other thread in a dump of the calling process (Linux refuses to
// trace a thread of one's own process), is listed with the instruction and
// stack pointers the kernel shows in /proc/PID/task/ID/syscall while the
// thread waits in a system call, with its stack from there; a thread that is
// running at that moment is listed with its id and no registers.
#include <dirent.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "dumpwriter/context.h"
#include "dumpwriter/minidump.h"
#include "dumpwriter/proc.h"
#include "platform/crash.h"

namespace {

constexpr int max_streams = 16;
constexpr int max_threads = 512;
constexpr int max_memory = 1024;
constexpr int max_modules = 512;
// The part of a stack kept for each thread, from its stack pointer up.
constexpr uint64_t stack_limit = 256 * 1024;
// What lies below the stack pointer and may still be in use (the x86-64
// red zone).
constexpr uint64_t below_stack_pointer = 128;
// The gap Linux keeps free below a stack that grows (stack_guard_gap).
constexpr uint64_t stack_guard_gap = 1024 * 1024;

struct Dump {
    uint32_t pid;  // the process dumped, 0 for the writer's own
    int fd;
    uint64_t end;  // where the next record goes
    bool failed;
    MdDirectory directory[max_streams];
    uint32_t stream_count;
};

bool put(Dump *dump, uint64_t at, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size) {
        ssize_t n = pwrite(dump->fd, p, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Room for size bytes at the end, 8-aligned; its offset, which records
// address as 32 bits.
uint32_t reserve(Dump *dump, uint64_t size) {
    uint64_t at = (dump->end + 7) & ~uint64_t{7};
    if (at + size > 0xffffffffu) {
        dump->failed = true;
        return 0;
    }
    dump->end = at + size;
    return static_cast<uint32_t>(at);
}

uint32_t append(Dump *dump, const void *data, size_t size) {
    uint32_t rva = reserve(dump, size);
    if (!dump->failed && !put(dump, rva, data, size)) dump->failed = true;
    return rva;
}

void add_stream(Dump *dump, uint32_t type, uint32_t rva, uint64_t size) {
    if (dump->stream_count == max_streams || size > 0xffffffffu) return;
    dump->directory[dump->stream_count++] = {type, {static_cast<uint32_t>(size), rva}};
}

constexpr uint64_t page_size = 4096;

// Memory of the process within one page into the dump at `at`: the count
// copied, or 0 or less when the page cannot be read.  The writer's own memory
// is written from where it lies (a write from a page that is not mapped
// fails, it does not fault); another process's is read first.
ssize_t copy_page(Dump *dump, uint64_t at, uint64_t start, size_t n) {
    void *from = reinterpret_cast<void *>(static_cast<uintptr_t>(start));
    if (!dump->pid) return pwrite(dump->fd, from, n, static_cast<off_t>(at));
    char buf[page_size];
    struct iovec local = {buf, n}, remote = {from, n};
    ssize_t got = process_vm_readv(static_cast<pid_t>(dump->pid), &local, 1, &remote, 1, 0);
    if (got <= 0) return got;
    if (!put(dump, at, buf, static_cast<size_t>(got))) dump->failed = true;
    return got;
}

// Memory of the process into the dump at `at`; pages that cannot be read
// are written as zeros.
void put_memory(Dump *dump, uint64_t at, uint64_t start, uint64_t size) {
    static const char zeros[page_size] = {};
    while (size && !dump->failed) {
        uint64_t in_page = page_size - start % page_size;
        size_t n = static_cast<size_t>(size < in_page ? size : in_page);
        ssize_t done = copy_page(dump, at, start, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (!put(dump, at, zeros, n)) {
                dump->failed = true;
                return;
            }
            done = static_cast<ssize_t>(n);
        }
        at += static_cast<uint64_t>(done);
        start += static_cast<uint64_t>(done);
        size -= static_cast<uint64_t>(done);
    }
}

MdMemory append_memory(Dump *dump, uint64_t start, uint64_t size) {
    uint32_t rva = reserve(dump, size);
    if (!dump->failed) put_memory(dump, rva, start, size);
    return {start, {static_cast<uint32_t>(size), rva}};
}

// A minidump string: its length in bytes, then UTF-16 from UTF-8 text (a
// byte that is no UTF-8 counts as Latin-1), then a NUL.
uint32_t append_string(Dump *dump, const char *text) {
    uint16_t units[2 + 600];  // the length, then the text
    uint32_t n = 2;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p && n + 2 < sizeof units / sizeof units[0]) {
        uint32_t c = *p++;
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        uint32_t code = more ? c & (0x3fu >> more) : c;
        int i = 0;
        while (i < more && (p[i] & 0xc0) == 0x80) code = code << 6 | (p[i++] & 0x3fu);
        if (i == more)
            p += more;
        else
            code = c;
        if (code >= 0x10000) {
            code -= 0x10000;
            units[n++] = static_cast<uint16_t>(0xd800 | code >> 10);
            units[n++] = static_cast<uint16_t>(0xdc00 | (code & 0x3ff));
        } else {
            units[n++] = static_cast<uint16_t>(code);
        }
    }
    units[n] = 0;
    uint32_t length = (n - 2) * 2;
    memcpy(units, &length, sizeof length);
    return append(dump, units, (n + 1) * 2);
}

// A /proc file whole, as a stream: leaf names one of the process's files
// ("status"), a path one of the system's.
void add_file_stream(Dump *dump, uint32_t type, const char *leaf) {
    char path[96];
    if (leaf[0] == '/')
        strcpy(path, leaf);
    else
        proc_file(path, dump->pid, leaf);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    uint32_t rva = reserve(dump, 0);
    uint64_t at = rva, size = 0;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!put(dump, at, buf, static_cast<size_t>(n))) dump->failed = true;
        at += static_cast<uint64_t>(n);
        size += static_cast<uint64_t>(n);
    }
    close(fd);
    dump->end = at;
    add_stream(dump, type, rva, size);
}

void add_system_info(Dump *dump) {
    MdSystemInfo info;
    memset(&info, 0, sizeof info);
    info.cpu_architecture = MD_CPU_NATIVE;
    info.platform_id = MD_OS_LINUX;
    cpu_set_t cpus;
    if (sched_getaffinity(static_cast<pid_t>(dump->pid), sizeof cpus, &cpus) == 0) {
        int count = CPU_COUNT(&cpus);
        info.cpu_count = static_cast<uint8_t>(count > 255 ? 255 : count);
    }
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        info.vendor_id[0] = b;
        info.vendor_id[1] = d;
        info.vendor_id[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        info.version_information = a;
        info.feature_information = d;
        unsigned family = (a >> 8) & 0xf, model = (a >> 4) & 0xf;
        if (family == 0xf) family += (a >> 20) & 0xff;
        if (family >= 6) model += ((a >> 16) & 0xf) << 4;
        info.cpu_level = static_cast<uint16_t>(family);
        info.cpu_revision = static_cast<uint16_t>(model << 8 | (a & 0xf));
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d)) info.amd_extended_features = d;
#endif
    struct utsname uts;
    if (uname(&uts) == 0) {
        const char *p = uts.release;
        info.major_version = static_cast<uint32_t>(parse_number(&p, 10));
        if (*p == '.') ++p;
        info.minor_version = static_cast<uint32_t>(parse_number(&p, 10));
        if (*p == '.') ++p;
        info.build_number = static_cast<uint32_t>(parse_number(&p, 10));
        char text[sizeof uts * 2];
        size_t n = 0;
        const char *parts[] = {uts.sysname, uts.release, uts.version, uts.machine};
        for (const char *part : parts) {
            size_t len = strnlen(part, sizeof uts.release);
            if (n) text[n++] = ' ';
            memcpy(text + n, part, len);
            n += len;
        }
        text[n] = 0;
        info.csd_version_rva = append_string(dump, text);
    }
    add_stream(dump, MD_SYSTEM_INFO, append(dump, &info, sizeof info), sizeof info);
}

// The process's threads, from /proc/PID/task; those of another process are
// stopped while the dump is written.
struct Threads {
    uint32_t ids[max_threads];
    bool stopped[max_threads];
    int signal[max_threads];  // a signal the stop took from the thread
    int count;
};

int list_threads(uint32_t pid, uint32_t *ids, int max) {
    char path[64];
    proc_file(path, pid, "task");
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int count = 0;
    alignas(8) char buf[4096];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const struct dirent64 *entry = reinterpret_cast<const struct dirent64 *>(buf + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (*name < '0' || *name > '9' || count == max) continue;
            ids[count++] = static_cast<uint32_t>(parse_number(&name, 10));
        }
    }
    close(fd);
    return count;
}

// Stops each thread of another process but the faulting one: seized, then
// interrupted, it stops wherever it is.
void stop_threads(uint32_t pid, uint32_t fault_thread, Threads *threads) {
    threads->count = list_threads(pid, threads->ids, max_threads);
    for (int i = 0; i < threads->count; ++i) {
        const pid_t id = static_cast<pid_t>(threads->ids[i]);
        threads->stopped[i] = false;
        threads->signal[i] = 0;
        if (!pid || threads->ids[i] == fault_thread || ptrace(PTRACE_SEIZE, id, 0, 0) != 0)
            continue;
        int status;
        if (ptrace(PTRACE_INTERRUPT, id, 0, 0) == 0 && waitpid(id, &status, __WALL) == id &&
            WIFSTOPPED(status)) {
            threads->stopped[i] = true;
            // A stop for a signal, not for the interrupt: the signal is given
            // back when the thread goes on.
            if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP)
                threads->signal[i] = WSTOPSIG(status);
        } else {
            ptrace(PTRACE_DETACH, id, 0, 0);
        }
    }
}

void resume_threads(const Threads *threads) {
    for (int i = 0; i < threads->count; ++i)
        if (threads->stopped[i])
            ptrace(PTRACE_DETACH, static_cast<pid_t>(threads->ids[i]), 0, threads->signal[i]);
}

// The registers of a stopped thread.
bool stopped_thread_context(uint32_t id, MdContextNative *context) {
    struct user_regs_struct regs;
    struct user_fpregs_struct fp;
    if (ptrace(PTRACE_GETREGS, static_cast<pid_t>(id), 0, &regs) != 0) return false;
    const bool have_fp = ptrace(PTRACE_GETFPREGS, static_cast<pid_t>(id), 0, &fp) == 0;
    context_from_ptrace(context, &regs, have_fp ? &fp : nullptr);
    return true;
}

// The stack and instruction pointers of a thread that waits in a system
// call: the last two fields of its "syscall" file ("running" otherwise).
bool waiting_thread_pointers(uint32_t pid, uint32_t id, uint64_t *pc, uint64_t *sp) {
    char path[128], text[256];
    proc_thread_file(path, pid, id, "syscall");
    if (proc_read_text(path, text, sizeof text) <= 0 || text[0] < '-' || text[0] > '9')
        return false;
    uint64_t fields[9];
    int n = 0;
    const char *p = text;
    if (*p == '-') {  // "-1 sp pc": waiting, though not in a system call
        ++p;
        parse_number(&p, 10);
        fields[n++] = 0;
    }
    while (*p && *p != '\n' && n < 9) fields[n++] = parse_number(&p, 16);
    if (n != 9 && n != 3) return false;
    *sp = fields[n - 2];
    *pc = fields[n - 1];
    return true;
}

// The part of the stack a thread uses: from just below its stack pointer to
// the end of the mapping, at most stack_limit bytes.  A stack pointer that
// ran past the stack's end (an overflow) lies in the gap below it.
bool stack_range(uint32_t pid, uint64_t sp, uint64_t *start, uint64_t *size) {
    MapLine line;
    if (!maps_find(pid, sp, &line) || (sp < line.start && line.start - sp > stack_guard_gap))
        return false;
    *start = sp - below_stack_pointer < line.start ? line.start : sp - below_stack_pointer;
    uint64_t end = line.end - *start > stack_limit ? *start + stack_limit : line.end;
    *size = end - *start;
    return true;
}

// The thread list; its stacks go to stacks (for the memory list).  The
// faulting thread's context is at fault_context when there is one.
void add_threads(Dump *dump, const Threads *listed, uint32_t fault_thread,
                 const MdContextNative *fault_context, uint32_t fault_context_rva, MdMemory *stacks,
                 int *stack_count) {
    const uint32_t *ids = listed->ids;
    const int count = listed->count;
    MdThread threads[max_threads];
    memset(threads, 0, sizeof threads);
    for (int i = 0; i < count; ++i) {
        MdThread &thread = threads[i];
        thread.thread_id = ids[i];
        uint64_t pc = 0, sp = 0;
        if (ids[i] == fault_thread && fault_context) {
            thread.context = {sizeof *fault_context, fault_context_rva};
            sp = context_sp(fault_context);
        } else {
            MdContextNative context;
            if (listed->stopped[i] && stopped_thread_context(ids[i], &context)) {
                sp = context_sp(&context);
            } else {
                if (!waiting_thread_pointers(dump->pid, ids[i], &pc, &sp)) pc = sp = 0;
                context_from_pointers(&context, pc, sp);
                if (!pc && !sp) context.context_flags &= ~MD_CONTEXT_CONTROL;
            }
            thread.context = {sizeof context, append(dump, &context, sizeof context)};
        }
        uint64_t start, size;
        if (sp && stack_range(dump->pid, sp, &start, &size)) {
            thread.stack = append_memory(dump, start, size);
            if (*stack_count < max_memory) stacks[(*stack_count)++] = thread.stack;
        }
    }
    uint32_t n = static_cast<uint32_t>(count);
    uint32_t rva = append(dump, &n, sizeof n);
    put(dump, rva + sizeof n, threads, sizeof threads[0] * n);
    dump->end = rva + sizeof n + sizeof threads[0] * n;
    add_stream(dump, MD_THREAD_LIST, rva, sizeof n + sizeof threads[0] * n);
}

// The GNU build id from the ELF notes of the module mapped at base.
size_t build_id(uint32_t pid, uint64_t base, uint64_t size, uint8_t *id, size_t max) {
    ElfW(Ehdr) header;
    if (!memory_read(pid, &header, base, sizeof header) ||
        memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return 0;
    uint64_t first_load = UINT64_MAX;
    ElfW(Phdr) notes[16];
    int note_count = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph;
        if (!memory_read(pid, &ph, base + header.e_phoff + i * sizeof ph, sizeof ph)) return 0;
        if (ph.p_type == PT_LOAD && ph.p_vaddr < first_load) first_load = ph.p_vaddr;
        if (ph.p_type == PT_NOTE && note_count < 16) notes[note_count++] = ph;
    }
    if (first_load == UINT64_MAX) return 0;
    uint64_t bias = base - (first_load & ~uint64_t{0xfff});
    for (int i = 0; i < note_count; ++i) {
        uint8_t buf[1024];
        uint64_t at = bias + notes[i].p_vaddr;
        size_t length = notes[i].p_memsz < sizeof buf ? notes[i].p_memsz : sizeof buf;
        if (at < base || at + length > base + size || !memory_read(pid, buf, at, length)) continue;
        for (size_t p = 0; p + sizeof(ElfW(Nhdr)) <= length;) {
            ElfW(Nhdr) note;
            memcpy(&note, buf + p, sizeof note);
            size_t name_at = p + sizeof note;
            size_t desc_at = name_at + ((note.n_namesz + 3) & ~3u);
            p = desc_at + ((note.n_descsz + 3) & ~3u);
            if (p > length) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                memcmp(buf + name_at, "GNU", 4) == 0) {
                size_t n = note.n_descsz < max ? note.n_descsz : max;
                memcpy(id, buf + desc_at, n);
                return n;
            }
        }
    }
    return 0;
}

void write_module(Dump *dump, MdModule *module, const MapLine &first, uint64_t end) {
    memset(module, 0, sizeof *module);
    module->base = first.start;
    module->size = static_cast<uint32_t>(end - first.start);
    module->name_rva = append_string(dump, first.path);
    struct {
        uint32_t signature;
        uint8_t id[64];
    } cv;
    cv.signature = MD_CV_ELF;
    size_t n = build_id(dump->pid, first.start, end - first.start, cv.id, sizeof cv.id);
    if (n)
        module->cv_record = {static_cast<uint32_t>(sizeof cv.signature + n),
                             append(dump, &cv, sizeof cv.signature + n)};
}

// Every file mapped from its start, and the vDSO under the name Linux
// minidumps give it ("linux-gate.so"): consecutive mappings of one path are
// one module.  With data segments asked for, their writable mappings go to
// the memory list.
void add_modules(Dump *dump, bool data_segments, MdMemory *memory, int *memory_count) {
    MdModule modules[max_modules];
    uint32_t count = 0;
    MapsReader reader;
    if (!maps_open(&reader, dump->pid)) return;
    MapLine line, first;
    uint64_t end = 0;
    bool open = false;
    for (;;) {
        bool more = maps_next(&reader, &line);
        bool same = more && open && strcmp(line.path, first.path) == 0;
        if (open && !same && count < max_modules) write_module(dump, &modules[count++], first, end);
        if (!more) break;
        const bool vdso = strcmp(line.path, "[vdso]") == 0;
        if (same) {
            end = line.end;
        } else {
            open = (line.path[0] == '/' && line.inode != 0 && line.offset == 0) || vdso;
            if (vdso) strcpy(line.path, "linux-gate.so");
            if (open) first = line, end = line.end;
        }
        // The vDSO's code is in no file: its memory lets a reader unwind
        // through it (32-bit processes make their system calls there).
        const bool data = line.path[0] == '/' && line.perms[0] == 'r' && line.perms[1] == 'w';
        if ((vdso || (data_segments && data)) && *memory_count < max_memory)
            memory[(*memory_count)++] = append_memory(dump, line.start, line.end - line.start);
    }
    maps_close(&reader);
    uint32_t rva = append(dump, &count, sizeof count);
    put(dump, rva + sizeof count, modules, sizeof modules[0] * count);
    dump->end = rva + sizeof count + sizeof modules[0] * count;
    add_stream(dump, MD_MODULE_LIST, rva, sizeof count + sizeof modules[0] * count);
}

void add_memory_list(Dump *dump, const MdMemory *memory, int count) {
    uint32_t n = static_cast<uint32_t>(count);
    uint32_t rva = append(dump, &n, sizeof n);
    put(dump, rva + sizeof n, memory, sizeof memory[0] * n);
    dump->end = rva + sizeof n + sizeof memory[0] * n;
    add_stream(dump, MD_MEMORY_LIST, rva, sizeof n + sizeof memory[0] * n);
}

bool dumped_whole(const MapLine &line) {
    return line.perms[0] == 'r' && strcmp(line.path, "[vvar]") != 0 &&
           strcmp(line.path, "[vsyscall]") != 0 && strncmp(line.path, "/dev/", 5) != 0;
}

// Every readable mapping, in a 64-bit memory list at the end of the file:
// its descriptors first, then the memory of all of them in one run.
void add_full_memory(Dump *dump) {
    MapsReader reader;
    MapLine line;
    uint64_t count = 0;
    if (!maps_open(&reader, dump->pid)) return;
    while (maps_next(&reader, &line)) count += dumped_whole(line);
    maps_close(&reader);
    uint64_t header[2] = {0, 0};
    uint32_t rva = reserve(dump, sizeof header + count * sizeof(MdMemory64));
    const uint64_t base = dump->end;
    uint64_t data = base, at = rva + sizeof header;
    if (dump->failed || !maps_open(&reader, dump->pid)) return;
    uint64_t listed = 0;
    while (listed < count && maps_next(&reader, &line)) {
        if (!dumped_whole(line)) continue;
        MdMemory64 range = {line.start, line.end - line.start};
        put(dump, at, &range, sizeof range);
        put_memory(dump, data, line.start, range.size);
        at += sizeof range;
        data += range.size;
        ++listed;
    }
    maps_close(&reader);
    header[0] = listed;
    header[1] = base;
    put(dump, rva, header, sizeof header);
    dump->end = data;
    add_stream(dump, MD_MEMORY64_LIST, rva, sizeof header + listed * sizeof(MdMemory64));
}

// The fault the exception information names, with its signal context.  With
// client pointers they are the dumped process's: read from there, with the
// context's own pointer to its floating-point state.
bool read_fault(const Dump *dump, const PlatDumpException *exception, PlatFault *fault,
                ucontext_t *context, struct _libc_fpstate *fp) {
    if (!exception->client_pointers) {
        *fault = *exception->fault;
        return true;
    }
    const uint64_t at = reinterpret_cast<uintptr_t>(exception->fault);
    if (!memory_read(dump->pid, fault, at, sizeof *fault)) return false;
    if (!fault->context) return true;
    if (!memory_read(dump->pid, context, reinterpret_cast<uintptr_t>(fault->context),
                     sizeof *context))
        return false;
    fault->context = context;
    const uint64_t fp_at = reinterpret_cast<uintptr_t>(context->uc_mcontext.fpregs);
    context->uc_mcontext.fpregs =
        fp_at && memory_read(dump->pid, fp, fp_at, sizeof *fp) ? fp : nullptr;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t VXDumpWrite(
    void *process, uint32_t process_id, intptr_t file, int32_t dump_type,
    const PlatDumpException *exception, const void *user_streams, const void *callback) {
    (void)process;
    (void)user_streams;
    (void)callback;
    if (file < 0) return 0;
    Dump dump;
    memset(&dump, 0, sizeof dump);
    dump.pid = process_id == static_cast<uint32_t>(getpid()) ? 0 : process_id;
    dump.fd = static_cast<int>(file);
    dump.end = sizeof(MdHeader) + sizeof dump.directory;
    if (ftruncate(dump.fd, 0) != 0) return 0;

    PlatFault fault;
    ucontext_t signal_context;
    struct _libc_fpstate fp;
    const bool have_fault =
        exception && exception->fault && read_fault(&dump, exception, &fault, &signal_context, &fp);
    const uint32_t fault_thread = exception ? exception->thread_id : 0;
    Threads threads;
    stop_threads(dump.pid, fault_thread, &threads);

    add_system_info(&dump);
    MdContextNative context;
    uint32_t context_rva = 0;
    if (have_fault) {
        if (fault.context)
            context_from_signal(&context, fault.context);
        else
            context_from_pointers(&context, 0, 0);
        context_rva = append(&dump, &context, sizeof context);
        MdException record;
        memset(&record, 0, sizeof record);
        record.thread_id = fault_thread;
        record.code = fault.code;
        record.flags = static_cast<uint32_t>(fault.flags);
        record.address = fault.address;
        record.context = {sizeof context, context_rva};
        add_stream(&dump, MD_EXCEPTION, append(&dump, &record, sizeof record), sizeof record);
    }
    MdMemory memory[max_memory];
    int memory_count = 0;
    add_threads(&dump, &threads, fault_thread, have_fault ? &context : nullptr, context_rva, memory,
                &memory_count);
    const bool full = dump_type & MD_WITH_FULL_MEMORY;
    add_modules(&dump, (dump_type & MD_WITH_DATA_SEGS) && !full, memory, &memory_count);
    add_memory_list(&dump, memory, memory_count);
    add_file_stream(&dump, MD_LINUX_CPU_INFO, "/proc/cpuinfo");
    add_file_stream(&dump, MD_LINUX_PROC_STATUS, "status");
    add_file_stream(&dump, MD_LINUX_CMD_LINE, "cmdline");
    add_file_stream(&dump, MD_LINUX_AUXV, "auxv");
    add_file_stream(&dump, MD_LINUX_MAPS, "maps");
    if (full) add_full_memory(&dump);
    resume_threads(&threads);

    MdHeader header;
    memset(&header, 0, sizeof header);
    header.signature = MD_SIGNATURE;
    header.version = MD_VERSION;
    header.stream_count = dump.stream_count;
    header.directory_rva = sizeof header;
    header.time_stamp = static_cast<uint32_t>(time(nullptr));
    header.flags = static_cast<uint32_t>(dump_type);
    if (!put(&dump, 0, &header, sizeof header) ||
        !put(&dump, sizeof header, dump.directory, sizeof dump.directory[0] * dump.stream_count))
        return 0;
    return dump.failed ? 0 : 1;
}
