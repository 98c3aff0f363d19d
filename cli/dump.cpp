// vxrt dump: the summary of a crash dump that the kernel wrote.
#include <signal.h>
#include <string.h>

#include "cli/cli.h"
#include "cli/dump_read.h"
#include "cli/json.h"
#include "dumpwriter/minidump.h"

// Turns one dump file into a printed summary: dump_command parses the arguments, has read_dump
// fill a Dump, and hands it to the text or the JSON printer. Both printers only read that Dump and
// write to the shared stream out, so a dump that can't be read gives no partial summary. The
// helpers before them format addresses, modules and signals alike for both. When the platform is
// MD_OS_WIN32_NT, the signal fields hold the exception code and flags instead.
const char dump_usage[] =
    "usage: vxrt dump FILE [--json]\n"
    "\n"
    "The summary of a crash dump (a minidump such as Error.mdmp, which the\n"
    "kernel writes when the process dies of a fault): the signal, its code and\n"
    "the faulting address and thread (of a Windows dump: the exception code and\n"
    "flags); each thread with its instruction and stack pointers and the module\n"
    "that holds the instruction pointer, with the offset in it; the module list.\n"
    "A thread listed without registers was running while the dump was written.\n"
    "\n"
    "  --json  the same as one JSON object\n";

namespace {

std::string hex(uint64_t value) {
    // The longest result is 0x, 16 digits and the ending zero, 19 bytes, so no 64-bit value is cut
    // short.
    char text[24];
    snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// "libc.so.6+0x2a0f3" for an address inside a module, else "".
std::string where(const Dump &dump, uint64_t address) {
    const DumpModule *m = dump.module_at(address);
    if (!m) return "";
    // A path without a slash is kept whole. Address 0x7123 in /lib/libc.so.6 with base 0x7000
    // gives libc.so.6+0x123.
    const char *slash = strrchr(m->path.c_str(), '/');
    return std::string(slash ? slash + 1 : m->path.c_str()) + "+" + hex(address - m->base);
}

// Returns the name without SIG, which both callers put in front, and ? for a number it can't name,
// so that the output then shows SIG? beside the number.
const char *signal_name(uint32_t signal) {
#if defined(_WIN32)
    // The dumps are Linux's: its numbers of the signals a dump is written for.
    static const struct {
        uint32_t number;
        const char *name;
    } names[] = {{4, "ILL"}, {5, "TRAP"}, {6, "ABRT"}, {7, "BUS"}, {8, "FPE"}, {11, "SEGV"}};
    for (const auto &n : names)
        if (n.number == signal) return n.name;
    return "?";
#else
    const char *name = sigabbrev_np(static_cast<int>(signal));
    return name ? name : "?";
#endif
}

void print_text_summary(const Dump &dump) {
    if (dump.has_exception && dump.platform == MD_OS_WIN32_NT)
        fprintf(out, "exception %s, flags %u, address %s, thread %u\n", hex(dump.signal).c_str(),
                dump.signal_code, hex(dump.address).c_str(), dump.thread_id);
    else if (dump.has_exception)
        fprintf(out, "signal %u (SIG%s), code %u, address %s, thread %u\n", dump.signal,
                signal_name(dump.signal), dump.signal_code, hex(dump.address).c_str(),
                dump.thread_id);
    else
        fputs("no exception\n", out);
    fprintf(out, "threads: %zu\n", dump.threads.size());
    for (const DumpThread &t : dump.threads) {
        // The exception test is needed because thread_id stays 0 in a dump without one, and a
        // thread with id 0 would then get the star.
        fprintf(out, "  %c %u", t.id == dump.thread_id && dump.has_exception ? '*' : ' ', t.id);
        if (t.context_flags)
            fprintf(out, "  pc %s  sp %s  %s\n", hex(t.pc).c_str(), hex(t.sp).c_str(),
                    where(dump, t.pc).c_str());
        else
            fputs("  no registers\n", out);
    }
    fprintf(out, "modules: %zu\n", dump.modules.size());
    for (const DumpModule &m : dump.modules)
        fprintf(out, "  %s %s %s %s\n", hex(m.base).c_str(), hex(m.size).c_str(), m.path.c_str(),
                m.build_id.c_str());
}

// Addresses and sizes go out as hex strings because many JSON readers hold numbers as doubles,
// which are exact only up to 2^53.
void print_json_summary(const Dump &dump) {
    Json json(out);
    json.begin_object();
    json.string("cpu", dump.cpu == MD_CPU_AMD64 ? "amd64" : dump.cpu == MD_CPU_X86 ? "x86" : "?");
    json.string("os", dump.os);
    json.number("dump_type", static_cast<long long>(dump.flags));
    if (dump.has_exception) {
        json.begin_object("exception");
        if (dump.platform == MD_OS_WIN32_NT) {
            json.string("exception_code", hex(dump.signal));
            json.number("flags", dump.signal_code);
        } else {
            json.number("signal", dump.signal);
            json.string("name", std::string("SIG") + signal_name(dump.signal));
            json.number("code", dump.signal_code);
        }
        json.string("address", hex(dump.address));
        json.number("thread", dump.thread_id);
        json.end_object();
    } else {
        // The key is written in either case, so a reader tests its value for null, not whether it
        // exists.
        json.null("exception");
    }
    json.begin_array("threads");
    for (const DumpThread &t : dump.threads) {
        json.begin_object();
        json.number("id", t.id);
        json.boolean("registers", t.context_flags != 0);
        // Without registers the three keys are left out, since the zeros in pc and sp would read
        // as real addresses.
        if (t.context_flags) {
            json.string("pc", hex(t.pc));
            json.string("sp", hex(t.sp));
            json.string("where", where(dump, t.pc));
        }
        json.end_object();
    }
    json.end_array();
    json.begin_array("modules");
    for (const DumpModule &m : dump.modules) {
        json.begin_object();
        json.string("base", hex(m.base));
        json.string("size", hex(m.size));
        json.string("path", m.path);
        json.string("build_id", m.build_id);
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

}  // namespace

int dump_command(int argc, char **argv) {
    Args args;
    if (!parse_args("dump", argc, argv, {{"--json", false}}, &args)) return 1;
    // Help is handled before the operand count, so that --help works without a FILE.
    if (args.help) {
        fputs(dump_usage, out);
        return 0;
    }
    if (!operand_count("dump", args, 1, 1)) return 1;
    Dump dump;
    std::string error;
    if (!read_dump(args.operands[0], &dump, &error)) return fail("dump: %s", error.c_str());
    if (args.has("--json"))
        print_json_summary(dump);
    else
        print_text_summary(dump);
    return 0;
}
