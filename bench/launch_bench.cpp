// Launch: a fresh process that loads the kernel's shared library, beside one
// that loads GLib and one that loads nothing; start-up and shutdown on a
// small ini with a log file, beside GLib's key file load and an spdlog file
// logger made and dropped.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <spawn.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "bench.h"
#include "vxrt.h"

extern char **environ;

namespace {

// The helper program (load.c) loading `library`, or nothing when it is null.
void load(benchmark::State &state, const char *library) {
    char *argv[] = {const_cast<char *>(VXBENCH_LOADER), const_cast<char *>(library), nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, VXBENCH_LOADER, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the loader");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the library did not load");
            return;
        }
    }
}

// The log's name is relative: it lands in the working directory, which the
// program makes its work directory (main.cpp), beside the ini.
const char kIni[] =
    "[LAUNCH]\nLogFile=launch.log\nLogTimeStamp=1\nHomeDir=.\nLanguage=44\n"
    "[VXDefault]\nLogErrors=1\n";

void startup(benchmark::State &state) {
    const std::string ini = vxbench::work_dir() + "/launch.ini";
    std::ofstream(ini) << kIni;
    for (auto _ : state) {
        if (VXStartup("LAUNCH", "1.0", "", 0, ini.c_str(), nullptr) != 0) {
            state.SkipWithError("start-up failed");
            return;
        }
        VXShutdown(0);
    }
}

void keyfile_and_spdlog(benchmark::State &state) {
    const std::string ini = vxbench::work_dir() + "/launch.ini";
    const std::string log = vxbench::work_dir() + "/launch_spdlog.log";
    std::ofstream(ini) << kIni;
    for (auto _ : state) {
        GKeyFile *file = g_key_file_new();
        if (!g_key_file_load_from_file(file, ini.c_str(), G_KEY_FILE_NONE, nullptr)) {
            state.SkipWithError("GKeyFile failed");
            return;
        }
        auto logger = std::make_shared<spdlog::logger>(
            "launch", std::make_shared<spdlog::sinks::basic_file_sink_mt>(log, true));
        benchmark::DoNotOptimize(logger);
        g_key_file_free(file);
    }
}

const int registered = [] {
    benchmark::RegisterBenchmark("launch/load/nothing", load, nullptr)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/load/vxrt", load, VXBENCH_KERNEL)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/load/glib", load, "libglib-2.0.so.0")
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("launch/startup/vxrt", startup)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("launch/startup/gkeyfile_spdlog", keyfile_and_spdlog)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace
