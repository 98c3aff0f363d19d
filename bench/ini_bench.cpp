// Ini files: open plus 50 lookups with the kernel's handle against GLib's
// GKeyFile loading the same file and asking for the same keys, each
// iteration from the file on the disk.  Three files: 500 keys in ten
// sections, 50,000 keys in a hundred sections, and one section of 50,000
// keys.  Lookups either find their key in the section asked for or fall
// back to "VXDefault" (the kernel does that itself; GKeyFile is asked
// twice).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "vxrt.h"

namespace {

struct IniFile {
    const char *name;
    int sections, keys;  // keys per section
    int program;         // the section asked for; VXDefault is the last
};

const IniFile files[] = {
    {"small", 10, 50, 4},
    {"large", 100, 500, 50},
    {"one_section", 1, 50000, 0},
};

std::string section_name(const IniFile &file, int s) {
    if (s == file.program) return "Program";
    if (s == file.sections - 1) return "VXDefault";
    return "Section" + std::to_string(s);
}

std::string key_name(int s, int k) { return "Key" + std::to_string(s) + "_" + std::to_string(k); }

// Writes the file once and gives its path.
std::string path_of(const IniFile &file) {
    const std::string path = vxbench::work_dir() + "/" + file.name + ".ini";
    std::ifstream exists(path);
    if (exists) return path;
    std::ofstream out(path);
    for (int s = 0; s < file.sections; ++s) {
        out << "[" << section_name(file, s) << "]\r\n";
        for (int k = 0; k < file.keys; ++k)
            out << key_name(s, k) << "=value " << s << " " << k << "\r\n";
        out << "\r\n";
    }
    return path;
}

// 50 keys: of the program's section in random order, of VXDefault for the
// fallback, or the last 50 of a single section.
std::vector<std::string> keys_for(const IniFile &file, bool fallback) {
    std::vector<std::string> keys;
    if (file.sections == 1) {
        for (int k = file.keys - 50; k < file.keys; ++k) keys.push_back(key_name(0, k));
        return keys;
    }
    const int s = fallback ? file.sections - 1 : file.program;
    std::vector<int> order(static_cast<size_t>(file.keys));
    for (int k = 0; k < file.keys; ++k) order[static_cast<size_t>(k)] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(500));
    for (int i = 0; i < 50; ++i) keys.push_back(key_name(s, order[static_cast<size_t>(i)]));
    return keys;
}

void BM_IniLookups(benchmark::State &state) {
    const IniFile &file = files[state.range(0)];
    const std::string path = path_of(file);
    const std::vector<std::string> keys = keys_for(file, state.range(1) != 0);
    const char *section = "Program";
    vxbench::start_kernel("");
    char value[80];
    for (auto _ : state) {
        VXIniHandle ini;
        if (VXIniOpen(&ini, path.c_str()) != 0) {
            state.SkipWithError("VXIniOpen failed");
            break;
        }
        int found = 0;
        for (const std::string &key : keys)
            found += VXIniGetString(&ini, section, key.c_str(), "", value, sizeof value);
        VXIniClose(&ini);
        if (found != 50) {
            state.SkipWithError("a key was not found");
            break;
        }
    }
    vxbench::stop_kernel();
}

void BM_GKeyFileLookups(benchmark::State &state) {
    const IniFile &file = files[state.range(0)];
    const std::string path = path_of(file);
    const std::vector<std::string> keys = keys_for(file, state.range(1) != 0);
    const char *section = "Program";
    for (auto _ : state) {
        GKeyFile *ini = g_key_file_new();
        if (!g_key_file_load_from_file(ini, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
            state.SkipWithError("g_key_file_load_from_file failed");
            break;
        }
        int found = 0;
        for (const std::string &key : keys) {
            gchar *value = g_key_file_get_string(ini, section, key.c_str(), nullptr);
            if (!value) value = g_key_file_get_string(ini, "VXDefault", key.c_str(), nullptr);
            found += value != nullptr;
            g_free(value);
        }
        g_key_file_free(ini);
        if (found != 50) {
            state.SkipWithError("a key was not found");
            break;
        }
    }
}

// Arguments: the file (0 small, 1 large, 2 one section), 1 for lookups that
// fall back to VXDefault.
void ini_cases(benchmark::internal::Benchmark *b) {
    b->ArgNames({"file", "fallback"});
    b->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0});
}

BENCHMARK(BM_IniLookups)->Apply(ini_cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GKeyFileLookups)->Apply(ini_cases)->Unit(benchmark::kMicrosecond);

}  // namespace
