#include "win32ui/driver.h"

#include <gtest/gtest.h>

namespace vxtest {

namespace {

// Long enough for a loaded machine and for Wine's first window of a process,
// which waits for its desktop (seconds); a window that takes longer fails the
// case.
constexpr DWORD kWaitMs = 60000;
// Posted to the window behind keys: once the thread takes it from its queue,
// the keys before it have been handled.
constexpr UINT kMarker = WM_APP + 0x2C1;

Driver *current;

bool is_class(HWND window, const char *name) { return class_name(window) == name; }

}  // namespace

Driver::Driver(const char *window_class, std::vector<WindowAction> actions)
    : class_(window_class),
      actions_(std::move(actions)),
      shown_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      destroyed_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      handled_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      desktop_(GetThreadDesktop(GetCurrentThreadId())) {
    current = this;
    const DWORD thread = GetCurrentThreadId();
    call_hook_ = SetWindowsHookExA(WH_CALLWNDPROC, on_call, nullptr, thread);
    get_hook_ = SetWindowsHookExA(WH_GETMESSAGE, on_get, nullptr, thread);
    EXPECT_TRUE(call_hook_ && get_hook_);
    thread_ = std::thread([this] { run(); });
}

Driver::~Driver() {
    SetEvent(stop_);
    thread_.join();
    UnhookWindowsHookEx(call_hook_);
    UnhookWindowsHookEx(get_hook_);
    current = nullptr;
    for (HANDLE event : {shown_, destroyed_, handled_, stop_}) CloseHandle(event);
}

// Runs on the window's thread before the window procedure sees a message.
LRESULT CALLBACK Driver::on_call(int code, WPARAM wparam, LPARAM lparam) {
    const CWPSTRUCT *sent = reinterpret_cast<const CWPSTRUCT *>(lparam);
    if (code == HC_ACTION && current && !GetParent(sent->hwnd) &&
        is_class(sent->hwnd, current->class_.c_str())) {
        if (sent->message == WM_SHOWWINDOW && sent->wParam) {
            current->shown_window_ = sent->hwnd;
            SetEvent(current->shown_);
        } else if (sent->message == WM_DESTROY) {
            SetEvent(current->destroyed_);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Runs on the window's thread as it takes a message from its queue.
LRESULT CALLBACK Driver::on_get(int code, WPARAM wparam, LPARAM lparam) {
    const MSG *message = reinterpret_cast<const MSG *>(lparam);
    if (code == HC_ACTION && current && wparam == PM_REMOVE && message->message == kMarker)
        SetEvent(current->handled_);
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

void Driver::run() {
    // The windows' desktop (main.cpp gives the program one of its own).
    SetThreadDesktop(desktop_);
    for (const WindowAction &action : actions_) {
        HANDLE shown_or_stop[] = {shown_, stop_};
        DWORD woken = WaitForMultipleObjects(2, shown_or_stop, FALSE, kWaitMs);
        if (woken != WAIT_OBJECT_0) {
            if (woken == WAIT_TIMEOUT) ADD_FAILURE() << "no " << class_ << " window was shown";
            return;
        }
        HWND window = shown_window_;
        // Returns once the window's thread runs its message loop.
        SendMessageA(window, WM_NULL, 0, 0);
        action(window);
        ++done_;
        if (WaitForSingleObject(destroyed_, kWaitMs) != WAIT_OBJECT_0) {
            ++left_open_;
            PostMessageA(window, WM_CLOSE, 0, 0);
            WaitForSingleObject(destroyed_, kWaitMs);
        }
    }
}

void press_key(HWND window, HWND control, UINT key) {
    const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(control, WM_KEYDOWN, key, 1 | static_cast<LPARAM>(scan) << 16);
    PostMessageA(control, WM_KEYUP, key, 1 | static_cast<LPARAM>(scan) << 16 | 0xC0000000);
    PostMessageA(window, kMarker, 0, 0);
    // A key that ends the dialog may end its message loop before the marker
    // has been posted; the marker is then lost with the window.
    constexpr DWORD slice = 50;
    for (DWORD waited = 0; WaitForSingleObject(current->handled_, slice) == WAIT_TIMEOUT;
         waited += slice) {
        if (!IsWindow(window)) return;
        if (waited >= kWaitMs) {
            ADD_FAILURE() << "keys not handled";
            return;
        }
    }
}

std::string class_name(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string window_text(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

RECT place(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    if (HWND parent = GetParent(window))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

HWND focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                              : nullptr;
}

std::vector<std::string> rows(HWND list) {
    std::vector<std::string> texts;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, row, 0)), '\0');
        SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        texts.push_back(text);
    }
    return texts;
}

int selected_row(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }

}  // namespace vxtest
