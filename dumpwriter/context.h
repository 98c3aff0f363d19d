// Thread contexts in the minidump layout of this build's processor.
#pragma once

#include <stdint.h>
#include <sys/user.h>

#include "dumpwriter/minidump.h"

#if defined(__x86_64__)
typedef MdContextAmd64 MdContextNative;
#define MD_CPU_NATIVE MD_CPU_AMD64
#elif defined(__i386__)
typedef MdContextX86 MdContextNative;
#define MD_CPU_NATIVE MD_CPU_X86
#else
#error "the dump writer knows the contexts of x86 and x86-64 only"
#endif

// Every register a signal's ucontext_t holds.
void context_from_signal(MdContextNative *out, const void *ucontext);
// The registers ptrace gives of a stopped thread of another process (fp may
// be null).
void context_from_ptrace(MdContextNative *out, const struct user_regs_struct *regs,
                         const struct user_fpregs_struct *fp);
// Only the instruction and stack pointers (control registers).
void context_from_pointers(MdContextNative *out, uint64_t pc, uint64_t sp);
uint64_t context_sp(const MdContextNative *context);
