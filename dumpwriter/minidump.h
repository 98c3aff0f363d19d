// The minidump file format: the records the dump writer writes and the vxrt
// command reads, with the values that Linux minidumps use (those of Breakpad
// and Crashpad: the Linux platform id, the signal as the exception code and
// the Linux text streams).  All little-endian, packed to 4 bytes.
#pragma once

#include <stdint.h>

#define MD_SIGNATURE 0x504d444du  // "MDMP"
#define MD_VERSION 0xa793u

enum MdStream : uint32_t {
    MD_THREAD_LIST = 3,
    MD_MODULE_LIST = 4,
    MD_MEMORY_LIST = 5,
    MD_EXCEPTION = 6,
    MD_SYSTEM_INFO = 7,
    MD_MEMORY64_LIST = 9,
    MD_LINUX_CPU_INFO = 0x47670003,     // /proc/cpuinfo
    MD_LINUX_PROC_STATUS = 0x47670004,  // /proc/self/status
    MD_LINUX_CMD_LINE = 0x47670006,     // /proc/self/cmdline
    MD_LINUX_AUXV = 0x47670008,         // /proc/self/auxv
    MD_LINUX_MAPS = 0x47670009,         // /proc/self/maps
};

#define MD_CPU_X86 0
#define MD_CPU_AMD64 9
#define MD_OS_LINUX 0x8201u
#define MD_OS_WIN32_NT 2u      // a Windows dump: the exception is an exception code
#define MD_CV_ELF 0x4270454cu  // "BpEL": a build id follows

// Dump type bits that the writer honours; it ignores the others.
#define MD_WITH_DATA_SEGS 0x1
#define MD_WITH_FULL_MEMORY 0x2

// Context flags: the architecture's bit and which register groups are set.
#define MD_CONTEXT_AMD64 0x00100000u
#define MD_CONTEXT_X86 0x00010000u
#define MD_CONTEXT_CONTROL 0x1u
#define MD_CONTEXT_INTEGER 0x2u
#define MD_CONTEXT_SEGMENTS 0x4u
#define MD_CONTEXT_FLOATING_POINT 0x8u

#pragma pack(push, 4)

struct MdLocation {
    uint32_t size;
    uint32_t rva;
};

struct MdHeader {
    uint32_t signature;
    uint32_t version;
    uint32_t stream_count;
    uint32_t directory_rva;
    uint32_t checksum;
    uint32_t time_stamp;
    uint64_t flags;
};

struct MdDirectory {
    uint32_t type;
    MdLocation location;
};

struct MdSystemInfo {
    uint16_t cpu_architecture;
    uint16_t cpu_level;
    uint16_t cpu_revision;
    uint8_t cpu_count;
    uint8_t product_type;
    uint32_t major_version;
    uint32_t minor_version;
    uint32_t build_number;
    uint32_t platform_id;
    uint32_t csd_version_rva;  // a MdString: uname's text
    uint16_t suite_mask;
    uint16_t reserved;
    uint32_t vendor_id[3];
    uint32_t version_information;
    uint32_t feature_information;
    uint32_t amd_extended_features;
};

struct MdException {
    uint32_t thread_id;
    uint32_t alignment;
    uint32_t code;   // the signal number
    uint32_t flags;  // the signal's si_code
    uint64_t record;
    uint64_t address;  // si_addr
    uint32_t parameter_count;
    uint32_t unused;
    uint64_t parameters[15];
    MdLocation context;
};

struct MdMemory {
    uint64_t start;
    MdLocation memory;
};

struct MdThread {
    uint32_t thread_id;
    uint32_t suspend_count;
    uint32_t priority_class;
    uint32_t priority;
    uint64_t teb;
    MdMemory stack;
    MdLocation context;
};

struct MdModule {
    uint64_t base;
    uint32_t size;
    uint32_t checksum;
    uint32_t time_stamp;
    uint32_t name_rva;  // a MdString: the path
    uint32_t version_info[13];
    MdLocation cv_record;
    MdLocation misc_record;
    uint64_t reserved0;
    uint64_t reserved1;
};

struct MdMemory64 {
    uint64_t start;
    uint64_t size;
};

// A 64-bit context (the layout of Windows' CONTEXT for x64).
struct MdContextAmd64 {
    uint64_t home[6];
    uint32_t context_flags;
    uint32_t mx_csr;
    uint16_t cs, ds, es, fs, gs, ss;
    uint32_t eflags;
    uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t fxsave[512];
    uint8_t vector_register[26 * 16];
    uint64_t vector_control;
    uint64_t debug_control;
    uint64_t last_branch_to_rip, last_branch_from_rip;
    uint64_t last_exception_to_rip, last_exception_from_rip;
};

// A 32-bit x86 context.
struct MdContextX86 {
    uint32_t context_flags;
    uint32_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint32_t control_word, status_word, tag_word, error_offset, error_selector, data_offset,
        data_selector;
    uint8_t register_area[80];
    uint32_t cr0_npx_state;
    uint32_t gs, fs, es, ds;
    uint32_t edi, esi, ebx, edx, ecx, eax;
    uint32_t ebp, eip, cs, eflags, esp, ss;
    uint8_t extended_registers[512];
};

#pragma pack(pop)

static_assert(sizeof(MdHeader) == 32);
static_assert(sizeof(MdSystemInfo) == 56);
static_assert(sizeof(MdException) == 168);
static_assert(sizeof(MdThread) == 48);
static_assert(sizeof(MdModule) == 108);
static_assert(sizeof(MdContextAmd64) == 1232);
static_assert(sizeof(MdContextX86) == 716);
