// Reading a minidump's header, directory, system information, exception,
// threads and modules; every offset is checked against the file's size.
#include "cli/dump_read.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "dumpwriter/minidump.h"

namespace {

// Loads the whole dump into memory and decodes it into a Dump by following the offsets in it.
// read_dump checks the header, copies the stream directory and goes over it twice: first for the
// processor and system, then for the exception, threads, memory and modules. The order matters
// because read_context picks the register layout by processor. Record reads go through get, and
// lists and strings are measured with has before their contents are used. When read_dump fails,
// the Dump may already be partly filled.
struct File {
    std::string bytes;

    template <class T>
    bool get(uint64_t at, T *out) const {
        // The offset is compared first so that the subtraction can't wrap. In a file of 100 bytes,
        // a 4-byte read at 98 fails because only 2 are left, and out keeps its old value.
        if (at > bytes.size() || bytes.size() - at < sizeof(T)) return false;
        memcpy(out, bytes.data() + at, sizeof(T));
        return true;
    }
    bool has(uint64_t at, uint64_t size) const {
        return at <= bytes.size() && bytes.size() - at >= size;
    }
};

bool load(const std::string &path, File *file) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) file->bytes.append(buf, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// A minidump string (UTF-16) as UTF-8.
std::string string_at(const File &file, uint32_t rva) {
    uint32_t length;
    // length counts bytes, not characters, and leaves out its own 4 bytes. A string that doesn't
    // fit in the file becomes empty text and doesn't fail the read.
    if (!file.get(rva, &length) || !file.has(rva + 4ull, length)) return "";
    std::string text;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        // The low byte comes first. The casts keep a byte of 0x80 or more from being sign-extended
        // over the upper bits.
        uint32_t c = static_cast<unsigned char>(file.bytes[rva + 4 + i]) |
                     static_cast<unsigned char>(file.bytes[rva + 5 + i]) << 8;
        // A surrogate pair makes one character and uses up two units: d83d de00 gives 0x10000 +
        // (0x3d << 10) + 0x200 = 0x1f600.
        if (c >= 0xd800 && c < 0xdc00 && i + 3 < length) {
            uint32_t low = static_cast<unsigned char>(file.bytes[rva + 6 + i]) |
                           static_cast<unsigned char>(file.bytes[rva + 7 + i]) << 8;
            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }
        // From here c is written as one to four UTF-8 bytes, six bits in each byte after the
        // first: 0x20ac becomes e2 82 ac.
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xc0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xe0 | c >> 12);
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            text += static_cast<char>(0xf0 | c >> 18);
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            text += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return text;
}

// The instruction and stack pointers of a context of the dump's processor.
void read_context(const File &file, uint16_t cpu, const MdLocation &where, DumpThread *thread) {
    if (cpu == MD_CPU_AMD64) {
        MdContextAmd64 c;
        if (where.size < sizeof c || !file.get(where.rva, &c)) return;
        thread->context_flags = c.context_flags;
        if (c.context_flags & MD_CONTEXT_CONTROL) thread->pc = c.rip, thread->sp = c.rsp;
    } else if (cpu == MD_CPU_X86) {
        MdContextX86 c;
        if (where.size < sizeof c || !file.get(where.rva, &c)) return;
        thread->context_flags = c.context_flags;
        if (c.context_flags & MD_CONTEXT_CONTROL) thread->pc = c.eip, thread->sp = c.esp;
    }
    // A context without the control part has no pc or sp to show, so it counts as having no
    // registers.
    if (!(thread->context_flags & MD_CONTEXT_CONTROL)) thread->context_flags = 0;
}

}  // namespace

bool Dump::has_stream(uint32_t type) const {
    for (uint32_t t : streams)
        if (t == type) return true;
    return false;
}

const DumpModule *Dump::module_at(uint64_t at) const {
    // Comparing the distance from base avoids base + size, which could wrap. Base 0x1000 with size
    // 0x200 holds 0x11ff but not 0x1200; where modules overlap, the first in the list wins.
    for (const DumpModule &m : modules)
        if (at >= m.base && at - m.base < m.size) return &m;
    return nullptr;
}

const DumpThread *Dump::thread(uint32_t id) const {
    for (const DumpThread &t : threads)
        if (t.id == id) return &t;
    return nullptr;
}

bool read_dump(const std::string &path, Dump *dump, std::string *error) {
    File file;
    if (!load(path, &file)) return *error = "cannot read " + path, false;
    MdHeader header;
    if (!file.get(0, &header) || header.signature != MD_SIGNATURE)
        return *error = path + " is no minidump", false;
    // Only the low 16 bits are compared, so the upper half may differ; the Dump keeps the whole
    // value.
    if ((header.version & 0xffff) != MD_VERSION)
        return *error = path + ": unknown minidump version", false;
    dump->version = header.version;
    dump->flags = header.flags;
    std::vector<MdDirectory> directory(header.stream_count);
    for (uint32_t i = 0; i < header.stream_count; ++i)
        if (!file.get(header.directory_rva + 12ull * i, &directory[i]))
            return *error = path + ": the stream directory is cut off", false;
    // Types that are not decoded below are recorded too, so has_stream can answer for them.
    for (const MdDirectory &d : directory) dump->streams.push_back(d.type);

    for (const MdDirectory &d : directory) {  // the processor first: contexts need it
        MdSystemInfo info;
        // System information that is cut off is skipped, not an error: cpu stays 0 and the threads
        // come out without registers.
        if (d.type != MD_SYSTEM_INFO || !file.get(d.location.rva, &info)) continue;
        dump->cpu = info.cpu_architecture;
        dump->platform = info.platform_id;
        dump->os = string_at(file, info.csd_version_rva);
    }
    for (const MdDirectory &d : directory) {
        const uint32_t at = d.location.rva;
        if (d.type == MD_EXCEPTION) {
            MdException e;
            if (!file.get(at, &e)) return *error = path + ": the exception is cut off", false;
            dump->has_exception = true;
            dump->thread_id = e.thread_id;
            dump->signal = e.code;
            dump->signal_code = e.flags;
            dump->address = e.address;
            dump->fault.id = e.thread_id;
            read_context(file, dump->cpu, e.context, &dump->fault);
        } else if (d.type == MD_THREAD_LIST) {
            uint32_t count;
            // The whole list is measured before the loop, so the reads in it need no check of
            // their own. The 64-bit constants keep a large count from wrapping; record 2 starts at
            // 4 + 96 = 100 bytes past at.
            if (!file.get(at, &count) || !file.has(at + 4ull, 48ull * count))
                return *error = path + ": the thread list is cut off", false;
            for (uint32_t i = 0; i < count; ++i) {
                MdThread t;
                file.get(at + 4ull + 48ull * i, &t);
                DumpThread thread;
                thread.id = t.thread_id;
                thread.stack_start = t.stack.start;
                thread.stack_size = t.stack.memory.size;
                read_context(file, dump->cpu, t.context, &thread);
                dump->threads.push_back(thread);
            }
        } else if (d.type == MD_MEMORY_LIST) {
            uint32_t count;
            if (!file.get(at, &count) || !file.has(at + 4ull, 16ull * count))
                return *error = path + ": the memory list is cut off", false;
            for (uint32_t i = 0; i < count; ++i) {
                MdMemory m;
                file.get(at + 4ull + 16ull * i, &m);
                dump->memory.push_back({m.start, m.memory.size, m.memory.rva});
            }
        } else if (d.type == MD_MEMORY64_LIST) {
            uint64_t head[2];  // the count, and where the memory of all ranges begins
            // The count is limited before it is multiplied: 2^60 ranges times 16 would wrap to 0
            // and pass the size check.
            if (!file.get(at, &head) || head[0] > file.bytes.size() / 16 ||
                !file.has(at + 16ull, 16 * head[0]))
                return *error = path + ": the 64-bit memory list is cut off", false;
            // The ranges carry no offsets of their own, as their bytes follow one another: from
            // 0x5000, sizes 0x1000 and 0x200 put the second range at 0x6000.
            uint64_t offset = head[1];
            for (uint64_t i = 0; i < head[0]; ++i) {
                MdMemory64 m;
                file.get(at + 16 + 16 * i, &m);
                dump->full_memory.push_back({m.start, m.size, offset});
                offset += m.size;
            }
        } else if (d.type == MD_MODULE_LIST) {
            uint32_t count;
            if (!file.get(at, &count) || !file.has(at + 4ull, 108ull * count))
                return *error = path + ": the module list is cut off", false;
            for (uint32_t i = 0; i < count; ++i) {
                MdModule m;
                file.get(at + 4ull + 108ull * i, &m);
                DumpModule module;
                module.base = m.base;
                module.size = m.size;
                module.path = string_at(file, m.name_rva);
                uint32_t signature;
                // The id is what follows the 4-byte signature, so a record of 4 bytes or less has
                // none. With another signature build_id stays empty.
                if (m.cv_record.size > 4 && file.get(m.cv_record.rva, &signature) &&
                    signature == MD_CV_ELF && file.has(m.cv_record.rva, m.cv_record.size)) {
                    for (uint32_t k = 4; k < m.cv_record.size; ++k) {
                        char hex[3];
                        snprintf(hex, sizeof hex, "%02x",
                                 static_cast<unsigned char>(file.bytes[m.cv_record.rva + k]));
                        module.build_id += hex;
                    }
                }
                dump->modules.push_back(module);
            }
        }
    }
    return true;
}
