// Drives the windows that the calling thread shows, from a thread of its own,
// through the Windows API alone.  Hooks on the calling thread report each
// top-level window of the class as it is shown (its controls are made by
// then) and as it is destroyed; the driver thread waits for those reports on
// events, with a bound, and runs the next action against the window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vxtest {

using WindowAction = std::function<void(HWND window)>;

class Driver {
public:
    Driver(const char *window_class, std::vector<WindowAction> actions);
    ~Driver();
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    // Windows that got their action so far.
    size_t windows() const { return done_; }
    // Windows that their action left open, closed by the driver.
    size_t left_open() const { return left_open_; }

private:
    friend void press_key(HWND window, HWND control, UINT key);
    static LRESULT CALLBACK on_call(int code, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK on_get(int code, WPARAM wparam, LPARAM lparam);
    void run();

    std::string class_;
    std::vector<WindowAction> actions_;
    size_t done_ = 0, left_open_ = 0;
    HWND shown_window_ = nullptr;
    HANDLE shown_, destroyed_, handled_, stop_;
    HDESK desktop_;
    HHOOK call_hook_, get_hook_;
    std::thread thread_;
};

// Posts a key press (down and up) to `control` of the driven window and
// returns once the window's thread has taken the keys from its queue and
// handled them, or once the window is gone.
void press_key(HWND window, HWND control, UINT key);

// The name of a window's class, its text, its place and size in its
// parent's client area (on the screen for a top-level window), and the
// thread's focus.
std::string class_name(HWND window);
std::string window_text(HWND window);
RECT place(HWND window);
HWND focus(HWND window);
// The rows of a list box, in order, and the selected row (-1: none).
std::vector<std::string> rows(HWND list);
int selected_row(HWND list);

}  // namespace vxtest
