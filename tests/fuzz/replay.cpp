// Feeds files to a fuzz target once each, without mutation, for builds
// that have no libFuzzer: every file named, and every file under every
// directory named, in name order.
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz.h"

static void collect(const std::string &path, std::vector<std::string> &files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR *dir = opendir(path.c_str());
    if (!dir) exit(2);
    std::vector<std::string> names;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) collect(path + "/" + name, files);
}

static std::string read_file(const std::string &path) {
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) exit(2);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
    fclose(f);
    return data;
}

int main(int argc, char **argv) {
    std::vector<std::string> files;
    // Paths are read before the target moves into its sandbox directory.
    for (int i = 1; i < argc; ++i) {
        char *real = realpath(argv[i], nullptr);
        collect(real ? real : argv[i], files);
        free(real);
    }
    if (files.empty()) {
        fprintf(stderr, "usage: %s FILE|DIR...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> inputs;
    for (const std::string &file : files) inputs.push_back(read_file(file));
    for (size_t i = 0; i < files.size(); ++i) {
        fprintf(stderr, "%s\n", files[i].c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(inputs[i].data()),
                               inputs[i].size());
    }
    printf("%zu inputs replayed\n", files.size());
    return 0;
}
