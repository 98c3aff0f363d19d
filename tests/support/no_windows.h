// For cases that ask the system for a message box or the error dialog with
// no answer queued in the test seam.  On Windows every window that the
// calling thread would create is refused while it exists, so the box fails
// at once, as it does where there is no display, and no user has to close
// it.  Elsewhere the kernel shows nothing without its user-interface
// library, and this does nothing.
#pragma once

#if defined(_WIN32)
#include <stdio.h>
#include <windows.h>

namespace vxtest {

class NoWindows {
public:
    NoWindows() {
        char name[40];
        snprintf(name, sizeof name, "vxtest-nowindows-%lu", GetCurrentProcessId());
        desktop_ = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (desktop_ && SetThreadDesktop(desktop_))
            hook_ = SetWindowsHookExA(WH_CBT, refuse, nullptr, GetCurrentThreadId());
    }
    ~NoWindows() {
        if (hook_) UnhookWindowsHookEx(hook_);
        SetThreadDesktop(previous_);
        if (desktop_) CloseDesktop(desktop_);
    }
    NoWindows(const NoWindows &) = delete;
    NoWindows &operator=(const NoWindows &) = delete;
    bool active() const { return hook_ != nullptr; }

private:
    static LRESULT CALLBACK refuse(int code, WPARAM wparam, LPARAM lparam) {
        if (code == HCBT_CREATEWND) return 1;  // the creation fails
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    HDESK previous_ = GetThreadDesktop(GetCurrentThreadId());
    HDESK desktop_ = nullptr;
    HHOOK hook_ = nullptr;
};

}  // namespace vxtest
#else
namespace vxtest {

struct NoWindows {
    bool active() const { return true; }
};

}  // namespace vxtest
#endif
