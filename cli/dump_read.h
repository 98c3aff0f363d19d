// Reading a minidump: what vxrt dump prints and the crash tests check.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct DumpThread {
    uint32_t id = 0;
    uint32_t context_flags = 0;  // 0: no registers
    uint64_t pc = 0, sp = 0;
    uint64_t stack_start = 0, stack_size = 0;
};

struct DumpModule {
    uint64_t base = 0, size = 0;
    std::string path;
    std::string build_id;  // hex, empty when the dump has none
};

// Memory the dump holds: where it lay in the process and where it lies in
// the file.
struct DumpMemory {
    uint64_t start = 0, size = 0;
    uint64_t offset = 0;
};

struct Dump {
    uint32_t version = 0;
    uint64_t flags = 0;  // the dump type
    std::vector<uint32_t> streams;
    uint16_t cpu = 0;
    uint32_t platform = 0;
    std::string os;
    bool has_exception = false;
    uint32_t thread_id = 0, signal = 0, signal_code = 0;
    uint64_t address = 0;
    DumpThread fault;  // the faulting thread's context, from the exception
    std::vector<DumpThread> threads;
    std::vector<DumpModule> modules;
    std::vector<DumpMemory> memory;       // the memory list
    std::vector<DumpMemory> full_memory;  // the 64-bit memory list

    bool has_stream(uint32_t type) const;
    // The module whose mapping holds address, or null.
    const DumpModule *module_at(uint64_t address) const;
    const DumpThread *thread(uint32_t id) const;
};

// False with a reason when the file is no minidump this reader knows.
bool read_dump(const std::string &path, Dump *dump, std::string *error);
