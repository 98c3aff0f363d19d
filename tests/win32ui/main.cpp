// The dialog tests run on a desktop of their own.  A desktop has one
// foreground window and one keyboard focus owner, so that test programs run
// side by side in one Wine prefix (or by one Windows user) would otherwise
// take the activation and the focus from each other's dialogs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    char name[32];
    snprintf(name, sizeof name, "vxtest-%lu", GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop || !SetThreadDesktop(desktop)) {
        fprintf(stderr, "no desktop of its own (error %lu)\n", GetLastError());
        return 1;
    }
    return RUN_ALL_TESTS();
}
