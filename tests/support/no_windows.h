// Windows the calling thread may not create.  RefuseWindows refuses the
// windows of one class, or all of them, as a system out of resources would.
// NoWindows is for cases that ask the system for a message box or the error
// dialog with no answer queued in the test seam: on a desktop of its own,
// every window is refused, so the box fails at once, as it does where there
// is no display, and no user has to close it.  Elsewhere the kernel shows
// nothing without its user-interface library, and NoWindows does nothing.
#pragma once

#if defined(_WIN32)
#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace vxtest {

class RefuseWindows {
public:
    // Every window when window_class is null.
    explicit RefuseWindows(const char *window_class = nullptr)
        : class_(window_class),
          hook_(SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId())) {
        current() = this;
    }
    ~RefuseWindows() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current() = nullptr;
    }
    RefuseWindows(const RefuseWindows &) = delete;
    RefuseWindows &operator=(const RefuseWindows &) = delete;
    bool active() const { return hook_ != nullptr; }

private:
    static RefuseWindows *&current() {
        static RefuseWindows *refusing;
        return refusing;
    }
    static LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
        if (code == HCBT_CREATEWND && current() && refused(reinterpret_cast<HWND>(wparam)))
            return 1;  // the creation fails
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    static bool refused(HWND window) {
        const char *refused_class = current()->class_;
        char name[64] = "";
        return !refused_class ||
               (GetClassNameA(window, name, sizeof name) && strcmp(name, refused_class) == 0);
    }
    const char *class_;
    HHOOK hook_;
};

class NoWindows {
public:
    NoWindows() : desktop_(own_desktop()), refuse_(nullptr) {}
    ~NoWindows() {
        SetThreadDesktop(previous_);
        if (desktop_) CloseDesktop(desktop_);
    }
    NoWindows(const NoWindows &) = delete;
    NoWindows &operator=(const NoWindows &) = delete;
    bool active() const { return desktop_ && refuse_.active(); }

private:
    // Set as the thread's before the refusal hooks it.
    static HDESK own_desktop() {
        char name[40];
        snprintf(name, sizeof name, "vxtest-nowindows-%lu", GetCurrentProcessId());
        HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (desktop && !SetThreadDesktop(desktop)) {
            CloseDesktop(desktop);
            return nullptr;
        }
        return desktop;
    }
    HDESK previous_ = GetThreadDesktop(GetCurrentThreadId());
    HDESK desktop_;
    RefuseWindows refuse_;
};

}  // namespace vxtest
#else
namespace vxtest {

struct NoWindows {
    bool active() const { return true; }
};

}  // namespace vxtest
#endif
