// A small host in C++ over vxrt.hpp: starts the kernel on example_cxx.ini
// and keeps it open (VXSTART_KEEP_INI) to read and write settings of its
// own, logs a formatted line, catches the failure to open a file, reports
// it as its own in German and shuts down with the code.  Every text here is
// UTF-8; the kernel's are Windows-1252 underneath (the ini's umlauts too).
#include <fstream>
#include <iostream>
#include <string>

#include "vxrt.hpp"

namespace {

// Counts this run in the host's own section and saves the ini.
void count_run() {
    vx::Ini ini = vx::Ini::kernel();
    std::string greeting = ini.get("Host", "Greeting", "Hello");
    int runs = ini.get<int>("Host", "Runs") + 1;
    std::cout << greeting << ": run " << runs << " of the example\n";
    ini.set("Host", "Runs", runs);
    ini.save(vx::Kernel::state().ini_path);
    vx::log("{} started, run {}", vx::to_utf8(vx::Kernel::state().title), runs);
}

int32_t load_data() {
    try {
        vx::File data("missing.dat");
        return 0;
    } catch (const vx::Error &e) {
        std::cout << "  caught: " << e.what() << "\n";
        return vx::raise(VXERR_FILE_READ, "Beispieldaten", 0, 49);  // in German
    }
}

}  // namespace

int main() {
    std::cout << std::unitbuf;  // the kernel writes the console directly
    try {
        vx::Kernel kernel("example_cxx", "1.0", VXSTART_KEEP_INI, "example_cxx.ini");
        std::cout << "started on " << vx::system_path(vx::Kernel::state().ini_path).string()
                  << "\n";
        count_run();

        std::cout << "\nLoading:\n";
        int32_t code = load_data();
        std::cout << "\nThe newest error chain, newest first:\n";
        for (const std::string &text : vx::error_chain()) std::cout << "  " << text << "\n";
        std::cout << "\nIn German: " << vx::error_text(VXERR_FILE_DELETE, 49) << "\n";

        VXConfigClose();        // the ini that VXSTART_KEEP_INI kept open
        kernel.set_code(code);  // the shutdown writes the application error report
    } catch (const vx::Error &e) {
        std::cerr << "example_cxx: " << e.what() << "\n";
        return 1;
    }

    // The kernel is down: the log is read as any file, its text translated.
    std::cout << "\nexample_cxx.log now holds:\n";
    std::ifstream log("example_cxx.log", std::ios::binary);
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << vx::to_utf8(line) << "\n";
    }
    return 0;
}
