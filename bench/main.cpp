// The benchmark program: runs every benchmark of bench/ in one process, in a
// temporary working directory, with the other allocators loaded beside glibc.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench.h"
#include "vxrt.h"

namespace vxbench {

namespace {
std::string directory;
}

const std::string &work_dir() { return directory; }

void start_kernel(const std::string &settings) {
    const std::string ini = directory + "/bench.ini";
    std::ofstream(ini) << "[BENCH]\n" << settings;
    int32_t code = VXStartup("BENCH", "1.0", "", 0, ini.c_str(), nullptr);
    if (code != 0) {
        fprintf(stderr, "kernel start-up failed with %d on:\n%s\n", code, settings.c_str());
        exit(1);
    }
}

void stop_kernel() { VXShutdown(0); }

}  // namespace vxbench

namespace {

// jemalloc keeps its thread state in static TLS, which a library loaded at
// run time only gets from glibc's reserve; the program asks for a larger
// reserve and starts itself again.
void reserve_static_tls(char **argv) {
    const char *setting = "glibc.rtld.optional_static_tls=16384";
    const char *tunables = getenv("GLIBC_TUNABLES");
    if (tunables && strstr(tunables, "optional_static_tls")) return;
    std::string value = tunables && *tunables ? std::string(tunables) + ":" + setting : setting;
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    perror("execv");
}

}  // namespace

int main(int argc, char **argv) {
    reserve_static_tls(argv);
    std::string reason;
    if (!vxbench::load_allocators(&reason)) {
        fprintf(stderr, "cannot compare the allocators: %s\n", reason.c_str());
        return 1;
    }
    char pattern[] = "/tmp/vxrt_bench.XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        return 1;
    }
    vxbench::directory = pattern;
    // Names relative to the working directory (the launch benchmark's log
    // file) land there too.
    if (chdir(pattern) != 0) {
        perror("chdir");
        return 1;
    }

    vxbench::register_threaded_log();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(vxbench::directory);
    return 0;
}
