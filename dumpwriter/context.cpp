// A signal's machine context, or a traced thread's registers, as a minidump
// context.
#include "dumpwriter/context.h"

#include <string.h>
#include <ucontext.h>

#if defined(__x86_64__)

void context_from_signal(MdContextNative *out, const void *ucontext) {
    const ucontext_t *uc = static_cast<const ucontext_t *>(ucontext);
    const greg_t *r = uc->uc_mcontext.gregs;
    // Fields that get no value below read as zero, among them ds, es and ss, which are filled only
    // in context_from_ptrace.
    memset(out, 0, sizeof *out);
    out->context_flags =
        MD_CONTEXT_AMD64 | MD_CONTEXT_CONTROL | MD_CONTEXT_INTEGER | MD_CONTEXT_SEGMENTS;
    // One 64-bit slot packs three selectors, cs in the lowest 16 bits, then gs, then fs; the casts
    // cut off what lies above. 0x000700050033 gives cs 0x33, gs 5 and fs 7.
    uint64_t csgsfs = static_cast<uint64_t>(r[REG_CSGSFS]);
    out->cs = static_cast<uint16_t>(csgsfs);
    out->gs = static_cast<uint16_t>(csgsfs >> 16);
    out->fs = static_cast<uint16_t>(csgsfs >> 32);
    out->eflags = static_cast<uint32_t>(r[REG_EFL]);
    out->rax = static_cast<uint64_t>(r[REG_RAX]);
    out->rcx = static_cast<uint64_t>(r[REG_RCX]);
    out->rdx = static_cast<uint64_t>(r[REG_RDX]);
    out->rbx = static_cast<uint64_t>(r[REG_RBX]);
    out->rsp = static_cast<uint64_t>(r[REG_RSP]);
    out->rbp = static_cast<uint64_t>(r[REG_RBP]);
    out->rsi = static_cast<uint64_t>(r[REG_RSI]);
    out->rdi = static_cast<uint64_t>(r[REG_RDI]);
    out->r8 = static_cast<uint64_t>(r[REG_R8]);
    out->r9 = static_cast<uint64_t>(r[REG_R9]);
    out->r10 = static_cast<uint64_t>(r[REG_R10]);
    out->r11 = static_cast<uint64_t>(r[REG_R11]);
    out->r12 = static_cast<uint64_t>(r[REG_R12]);
    out->r13 = static_cast<uint64_t>(r[REG_R13]);
    out->r14 = static_cast<uint64_t>(r[REG_R14]);
    out->r15 = static_cast<uint64_t>(r[REG_R15]);
    out->rip = static_cast<uint64_t>(r[REG_RIP]);
    // The pointer is null when the signal frame carries no floating-point state. The flag is added
    // only with the data, so that a reader of the context does not take the zeroed area for
    // register values.
    if (uc->uc_mcontext.fpregs) {  // the FXSAVE image
        out->context_flags |= MD_CONTEXT_FLOATING_POINT;
        memcpy(out->fxsave, uc->uc_mcontext.fpregs, sizeof out->fxsave);
        // The context has a field of its own for MXCSR besides the copy inside the image, so both
        // are filled from the same source.
        out->mx_csr = uc->uc_mcontext.fpregs->mxcsr;
    }
}

// Gives the same context for a thread stopped under ptrace, whose registers come as plain named
// fields, so the selectors need no unpacking. fp may be null: the context then goes out without
// the floating-point flag.
void context_from_ptrace(MdContextNative *out, const struct user_regs_struct *regs,
                         const struct user_fpregs_struct *fp) {
    memset(out, 0, sizeof *out);
    out->context_flags =
        MD_CONTEXT_AMD64 | MD_CONTEXT_CONTROL | MD_CONTEXT_INTEGER | MD_CONTEXT_SEGMENTS;
    out->cs = static_cast<uint16_t>(regs->cs);
    out->ds = static_cast<uint16_t>(regs->ds);
    out->es = static_cast<uint16_t>(regs->es);
    out->fs = static_cast<uint16_t>(regs->fs);
    out->gs = static_cast<uint16_t>(regs->gs);
    out->ss = static_cast<uint16_t>(regs->ss);
    out->eflags = static_cast<uint32_t>(regs->eflags);
    out->rax = regs->rax;
    out->rcx = regs->rcx;
    out->rdx = regs->rdx;
    out->rbx = regs->rbx;
    out->rsp = regs->rsp;
    out->rbp = regs->rbp;
    out->rsi = regs->rsi;
    out->rdi = regs->rdi;
    out->r8 = regs->r8;
    out->r9 = regs->r9;
    out->r10 = regs->r10;
    out->r11 = regs->r11;
    out->r12 = regs->r12;
    out->r13 = regs->r13;
    out->r14 = regs->r14;
    out->r15 = regs->r15;
    out->rip = regs->rip;
    if (fp) {  // the FXSAVE image
        // The copy takes its length from the destination, so a difference in size would read past
        // fp or leave part of it out; the build stops instead.
        static_assert(sizeof *fp == sizeof out->fxsave);
        out->context_flags |= MD_CONTEXT_FLOATING_POINT;
        memcpy(out->fxsave, fp, sizeof out->fxsave);
        out->mx_csr = fp->mxcsr;
    }
}

// For a thread of which no more than the program counter and the stack pointer are known. The
// integer and segment flags stay off, as their registers would be zeros and not values; the
// remaining control registers are zero as well.
void context_from_pointers(MdContextNative *out, uint64_t pc, uint64_t sp) {
    memset(out, 0, sizeof *out);
    out->context_flags = MD_CONTEXT_AMD64 | MD_CONTEXT_CONTROL;
    out->rip = pc;
    out->rsp = sp;
}

// Lets the caller find the stack without knowing which register the build's context keeps it in.
uint64_t context_sp(const MdContextNative *context) { return context->rsp; }

#else

// The 32-bit build's counterpart. Here the signal's register array has a slot for each segment
// register, so ds, es and ss are filled too.
void context_from_signal(MdContextNative *out, const void *ucontext) {
    const ucontext_t *uc = static_cast<const ucontext_t *>(ucontext);
    const greg_t *r = uc->uc_mcontext.gregs;
    memset(out, 0, sizeof *out);
    out->context_flags =
        MD_CONTEXT_X86 | MD_CONTEXT_CONTROL | MD_CONTEXT_INTEGER | MD_CONTEXT_SEGMENTS;
    // A selector has 16 bits but its slot has 32; the mask keeps the upper half of the slot out of
    // the dump.
    out->gs = static_cast<uint32_t>(r[REG_GS]) & 0xffff;
    out->fs = static_cast<uint32_t>(r[REG_FS]) & 0xffff;
    out->es = static_cast<uint32_t>(r[REG_ES]) & 0xffff;
    out->ds = static_cast<uint32_t>(r[REG_DS]) & 0xffff;
    out->edi = static_cast<uint32_t>(r[REG_EDI]);
    out->esi = static_cast<uint32_t>(r[REG_ESI]);
    out->ebx = static_cast<uint32_t>(r[REG_EBX]);
    out->edx = static_cast<uint32_t>(r[REG_EDX]);
    out->ecx = static_cast<uint32_t>(r[REG_ECX]);
    out->eax = static_cast<uint32_t>(r[REG_EAX]);
    out->ebp = static_cast<uint32_t>(r[REG_EBP]);
    out->eip = static_cast<uint32_t>(r[REG_EIP]);
    out->cs = static_cast<uint32_t>(r[REG_CS]) & 0xffff;
    out->eflags = static_cast<uint32_t>(r[REG_EFL]);
    out->esp = static_cast<uint32_t>(r[REG_ESP]);
    out->ss = static_cast<uint32_t>(r[REG_SS]) & 0xffff;
    // This layout is the older FSAVE one, so the control, status and tag words and the last
    // instruction and operand addresses are copied field by field. With a null pointer they stay
    // zero and the flag stays off.
    if (const struct _libc_fpstate *fp = uc->uc_mcontext.fpregs) {
        out->context_flags |= MD_CONTEXT_FLOATING_POINT;
        out->control_word = static_cast<uint32_t>(fp->cw);
        out->status_word = static_cast<uint32_t>(fp->sw);
        out->tag_word = static_cast<uint32_t>(fp->tag);
        out->error_offset = static_cast<uint32_t>(fp->ipoff);
        out->error_selector = static_cast<uint32_t>(fp->cssel);
        out->data_offset = static_cast<uint32_t>(fp->dataoff);
        out->data_selector = static_cast<uint32_t>(fp->datasel);
        // The register stack is eight registers of 10 bytes, 80 bytes in one run, so it is copied
        // as a block.
        memcpy(out->register_area, fp->_st, sizeof out->register_area);
    }
}

void context_from_ptrace(MdContextNative *out, const struct user_regs_struct *regs,
                         const struct user_fpregs_struct *fp) {
    memset(out, 0, sizeof *out);
    out->context_flags =
        MD_CONTEXT_X86 | MD_CONTEXT_CONTROL | MD_CONTEXT_INTEGER | MD_CONTEXT_SEGMENTS;
    out->gs = static_cast<uint32_t>(regs->xgs) & 0xffff;
    out->fs = static_cast<uint32_t>(regs->xfs) & 0xffff;
    out->es = static_cast<uint32_t>(regs->xes) & 0xffff;
    out->ds = static_cast<uint32_t>(regs->xds) & 0xffff;
    out->edi = static_cast<uint32_t>(regs->edi);
    out->esi = static_cast<uint32_t>(regs->esi);
    out->ebx = static_cast<uint32_t>(regs->ebx);
    out->edx = static_cast<uint32_t>(regs->edx);
    out->ecx = static_cast<uint32_t>(regs->ecx);
    out->eax = static_cast<uint32_t>(regs->eax);
    out->ebp = static_cast<uint32_t>(regs->ebp);
    out->eip = static_cast<uint32_t>(regs->eip);
    out->cs = static_cast<uint32_t>(regs->xcs) & 0xffff;
    out->eflags = static_cast<uint32_t>(regs->eflags);
    out->esp = static_cast<uint32_t>(regs->esp);
    out->ss = static_cast<uint32_t>(regs->xss) & 0xffff;
    if (fp) {  // the FSAVE image, as a signal's context holds it
        // Both sides must hold the same 80 bytes of register stack, since the copy below goes by
        // the destination's size.
        static_assert(sizeof fp->st_space == sizeof out->register_area);
        out->context_flags |= MD_CONTEXT_FLOATING_POINT;
        out->control_word = static_cast<uint32_t>(fp->cwd);
        out->status_word = static_cast<uint32_t>(fp->swd);
        out->tag_word = static_cast<uint32_t>(fp->twd);
        out->error_offset = static_cast<uint32_t>(fp->fip);
        out->error_selector = static_cast<uint32_t>(fp->fcs);
        out->data_offset = static_cast<uint32_t>(fp->foo);
        out->data_selector = static_cast<uint32_t>(fp->fos);
        memcpy(out->register_area, fp->st_space, sizeof out->register_area);
    }
}

void context_from_pointers(MdContextNative *out, uint64_t pc, uint64_t sp) {
    memset(out, 0, sizeof *out);
    out->context_flags = MD_CONTEXT_X86 | MD_CONTEXT_CONTROL;
    // The parameters are 64 bits wide in both builds; the casts keep the lower half, which holds
    // the whole of a 32-bit address.
    out->eip = static_cast<uint32_t>(pc);
    out->esp = static_cast<uint32_t>(sp);
}

// The 32-bit esp is widened with zeros, so an address above 0x7fffffff does not turn into a
// negative-looking 64-bit one.
uint64_t context_sp(const MdContextNative *context) { return context->esp; }

#endif
