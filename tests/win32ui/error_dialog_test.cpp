// The error dialog on Windows, driven from another thread through the
// Windows API: the window class and the controls' classes, styles and
// identifiers; the place and size of every control before and after
// "Details", for a short text and one wider than 220 pixels; the list's rows,
// order and selection; the check box and the details button; the keys; how
// it ends; and the message box that stands in when the window cannot be
// made.  Sizes of texts are measured here with the dialog's font, so that
// they hold for the fonts of any system.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/seam.h"
#include "support/kernel.h"
#include "support/no_windows.h"
#include "win32ui/driver.h"

namespace {

using vxtest::Driver;
using vxtest::place;
using vxtest::rows;
using vxtest::selected_row;
using vxtest::window_text;
using Rows = std::vector<std::string>;

const char kClass[] = "VXERRORLOG";

std::string rect_text(const RECT &r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

#define EXPECT_RECT(x, y, w, h, actual) \
    EXPECT_EQ(rect_text(RECT{x, y, (x) + (w), (y) + (h)}), rect_text(actual))

// The dialog's font as the system makes it: 8 points at the screen's
// resolution in the face the dialog names (or the one the system gives).
int font_height() {
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

SIZE text_size(const std::string &text) {
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontA(font_height(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Ms Sans Serif");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return size;
}

void expect_dialog_font(HWND control) {
    SCOPED_TRACE(vxtest::class_name(control));
    LOGFONTA font{};
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    ASSERT_TRUE(handle);
    ASSERT_EQ(static_cast<int>(sizeof font), GetObjectA(handle, sizeof font, &font));
    EXPECT_EQ(font_height(), font.lfHeight);
    EXPECT_STREQ("Ms Sans Serif", font.lfFaceName);
    EXPECT_EQ(0, font.lfWeight);
    EXPECT_EQ(0, font.lfItalic);
}

HWND item(HWND window, int id) { return GetDlgItem(window, id); }
void click(HWND control) { SendMessageA(control, BM_CLICK, 0, 0); }
LONG style(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

class ErrorDialog : public vxtest::KernelTest {
protected:
    void SetUp() override {
        ASSERT_EQ(0, start(""));
        VXErrorUiSet(1);
    }
    // Two chains: A alone, then B, C, D.
    void raise_two_chains() {
        VXErrorRaise(-1010, "A", VXERR_ORIGIN);
        VXErrorRaise(-1012, "B", VXERR_ORIGIN);
        VXErrorRaise(-1013, "C", 0);
        VXErrorRaise(-1014, "D", 0);
    }
};

const Rows kChain = {">> Could not delete file (D)", ">> File write failure (C)",
                     "> File read failure (B)"};
const Rows kAll = {">> Could not delete file (D)", ">> File write failure (C)",
                   "> File read failure (B)", "> File not found (A)"};

struct LayoutCase {
    const char *name;
    const char *text;
    bool wide;  // wider than 220 pixels
};

const LayoutCase layout_cases[] = {
    {"short", "Could not save", false},
    {"wide", "The settings file could not be written to the disk: File write failure", true},
};

TEST_F(ErrorDialog, ControlsSitAtTheirPlacesInBothStates) {
    raise_two_chains();
    for (const LayoutCase &c : layout_cases) {
        SCOPED_TRACE(c.name);
        Driver driver(kClass, {[&](HWND w) {
                          const SIZE text = text_size(c.text);
                          EXPECT_EQ(c.wide, text.cx > 220) << text.cx;
                          const int width = std::max(static_cast<int>(text.cx) + 80, 300);
                          const int middle = width / 2;
                          const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
                          const int y = (GetSystemMetrics(SM_CYSCREEN) - 128) / 2;
                          EXPECT_EQ("TEST 1.0", window_text(w));
                          EXPECT_RECT(x, y, width, 128, place(w));
                          EXPECT_RECT(10, 10, GetSystemMetrics(SM_CXICON),
                                      GetSystemMetrics(SM_CYICON), place(item(w, 1)));
                          EXPECT_TRUE(SendMessageA(item(w, 1), STM_GETICON, 0, 0));
                          EXPECT_RECT(std::max((width - static_cast<int>(text.cx)) / 2, 56),
                                      26 - text.cy / 2, text.cx, text.cy, place(item(w, 2)));
                          EXPECT_EQ(c.text, window_text(item(w, 2)));
                          EXPECT_RECT(middle - 83, 60, 75, 26, place(item(w, 3)));
                          EXPECT_EQ("&OK", window_text(item(w, 3)));
                          EXPECT_RECT(middle + 8, 60, 75, 26, place(item(w, 4)));
                          EXPECT_EQ("&Details>>", window_text(item(w, 4)));
                          // A static that shows an icon keeps no font.
                          for (int id : {2, 3, 4}) expect_dialog_font(item(w, id));
                          EXPECT_EQ(nullptr, item(w, 5));
                          EXPECT_EQ(nullptr, item(w, 6));

                          click(item(w, 4));
                          EXPECT_RECT(x, y, width, 268, place(w));
                          RECT client;
                          GetClientRect(w, &client);
                          EXPECT_RECT(middle - 83, 60, 75, 26, place(item(w, 3)));
                          EXPECT_RECT(middle + 8, 60, 75, 26, place(item(w, 4)));
                          EXPECT_RECT(10, 108, client.right - 20, 100, place(item(w, 5)));
                          EXPECT_RECT(10, 216, 200, 18, place(item(w, 6)));
                          EXPECT_EQ("&Show all errors", window_text(item(w, 6)));
                          for (int id : {5, 6}) expect_dialog_font(item(w, id));
                          click(item(w, 3));
                      }});
        EXPECT_EQ(1, VXErrorDialog(c.text, 1));
        EXPECT_EQ(1u, driver.windows());
        EXPECT_EQ(0u, driver.left_open());
    }
}

// Each control: its class, the system's control it is, its styles.
struct ControlCase {
    int id;
    const char *kind;
    LONG style;
    LONG ex_style;  // the bits asked for; the system may add others
    LONG varying;   // bits the system sets as it goes: the list's scroll bars
};

const ControlCase control_cases[] = {
    {1, "Static", 0x50000003, 0, 0},
    {2, "Static", 0x50000080, 0, 0},
    {3, "Button", 0x50010001, 0, 0},
    {4, "Button", 0x50010000, 0, 0},
    {5, "ListBox", 0x50B10100, WS_EX_CLIENTEDGE, WS_VSCROLL | WS_HSCROLL},
    {6, "Button", 0x50010003, 0, 0},
};

TEST_F(ErrorDialog, WindowClassAndControlsAreTheSystemsOwn) {
    raise_two_chains();
    HINSTANCE module = GetModuleHandleA(nullptr);  // the kernel is linked into this program
    Driver driver(
        kClass, {[&](HWND w) {
            EXPECT_EQ(kClass, vxtest::class_name(w));
            EXPECT_EQ(0u, GetClassLongPtrA(w, GCL_STYLE));
            EXPECT_EQ(static_cast<ULONG_PTR>(DLGWINDOWEXTRA), GetClassLongPtrA(w, GCL_CBWNDEXTRA));
            EXPECT_EQ(static_cast<ULONG_PTR>(COLOR_WINDOW + 1),
                      GetClassLongPtrA(w, GCLP_HBRBACKGROUND));
            EXPECT_EQ(reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)),
                      GetClassLongPtrA(w, GCLP_HCURSOR));
            EXPECT_EQ(reinterpret_cast<ULONG_PTR>(module), GetClassLongPtrA(w, GCLP_HMODULE));
            // This program has no icon 101: the class has none.
            EXPECT_EQ(0u, GetClassLongPtrA(w, GCLP_HICON));
            EXPECT_EQ(0xC80084, style(w) & 0xC80084);
            EXPECT_EQ(nullptr, GetParent(w));
            EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
            click(item(w, 4));
            for (const ControlCase &c : control_cases) {
                SCOPED_TRACE(c.id);
                HWND control = item(w, c.id);
                ASSERT_TRUE(control);
                EXPECT_EQ(c.kind, vxtest::class_name(control));
                EXPECT_EQ(c.id, GetDlgCtrlID(control));
                // OK became the default push button again after
                // "Details", which is now disabled.
                const LONG disabled = c.id == 4 ? WS_DISABLED : 0;
                EXPECT_EQ(c.style | disabled, style(control) | c.varying);
                EXPECT_EQ(c.ex_style, GetWindowLongA(control, GWL_EXSTYLE) & c.ex_style);
            }
            SendMessageA(w, WM_CLOSE, 0, 0);
        }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", 1));
    EXPECT_EQ(1u, driver.windows());
    // The class is registered only while a dialog is shown.
    WNDCLASSA unused;
    EXPECT_FALSE(GetClassInfoA(module, kClass, &unused));
}

TEST_F(ErrorDialog, WithoutRecordsOnlyOkCentredAndTheCloseBoxEndsIt) {
    for (int offer : {1, 0}) {
        SCOPED_TRACE(offer);
        Driver driver(kClass, {[](HWND w) {
                          EXPECT_RECT(150 - 37, 60, 75, 26, place(item(w, 3)));
                          EXPECT_EQ(nullptr, item(w, 4));
                          SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
                      }});
        EXPECT_EQ(1, VXErrorDialog("Done", offer));
        EXPECT_EQ(1u, driver.windows());
        EXPECT_EQ(0u, driver.left_open());
    }
}

LONG widest(const Rows &texts) {
    LONG width = 0;
    for (const std::string &text : texts) width = std::max(width, text_size(text).cx);
    return width;
}

TEST_F(ErrorDialog, ListShowsTheChainOrAllRecordsOldestSelected) {
    raise_two_chains();
    Driver driver(kClass, {[](HWND w) {
                      HWND ok = item(w, 3), details = item(w, 4);
                      click(details);
                      HWND list = item(w, 5), all = item(w, 6);
                      EXPECT_EQ(kChain, rows(list));
                      EXPECT_EQ(2, selected_row(list));
                      EXPECT_EQ(widest(kChain), SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
                      EXPECT_FALSE(IsWindowEnabled(details));
                      EXPECT_TRUE(IsWindowEnabled(all));
                      EXPECT_EQ(ok, vxtest::focus(w));
                      EXPECT_EQ(MAKELONG(3, DC_HASDEFID), SendMessageA(w, DM_GETDEFID, 0, 0));

                      click(all);
                      EXPECT_EQ(BST_CHECKED, SendMessageA(all, BM_GETCHECK, 0, 0));
                      EXPECT_EQ(kAll, rows(list));
                      EXPECT_EQ(3, selected_row(list));
                      EXPECT_EQ(widest(kAll), SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));

                      click(all);
                      EXPECT_EQ(BST_UNCHECKED, SendMessageA(all, BM_GETCHECK, 0, 0));
                      EXPECT_EQ(kChain, rows(list));
                      EXPECT_EQ(2, selected_row(list));
                      click(ok);
                  }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", -1013));
    EXPECT_EQ(1u, driver.windows());
    EXPECT_EQ(0u, driver.left_open());
}

// A row wider than the list scrolls sideways.
TEST_F(ErrorDialog, CheckBoxIsDisabledWhenTheChainIsTheWholeLog) {
    const std::string wide(120, 'w');
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorRaise(-1012, wide.c_str(), 0);
    const Rows chain = {">> File read failure (" + wide + ")", "> File not found (A)"};
    Driver driver(kClass, {[&](HWND w) {
                      click(item(w, 4));
                      HWND list = item(w, 5);
                      EXPECT_EQ(chain, rows(list));
                      EXPECT_EQ(1, selected_row(list));
                      RECT client;
                      GetClientRect(list, &client);
                      const LRESULT extent = SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
                      EXPECT_EQ(widest(chain), extent);
                      EXPECT_GT(extent, client.right);
                      EXPECT_TRUE(style(list) & WS_HSCROLL);
                      EXPECT_FALSE(IsWindowEnabled(item(w, 6)));
                      click(item(w, 3));
                  }});
    EXPECT_EQ(1, VXErrorDialog("Could not read", 1));
    EXPECT_EQ(1u, driver.windows());
}

// Tab moves between the controls through the dialog manager, Escape does
// nothing (its cancel command is ignored), Return presses the default OK.
TEST_F(ErrorDialog, KeyboardMovesBetweenControlsAndEscapeIsIgnored) {
    raise_two_chains();
    std::atomic<bool> returned{false};
    Driver driver(kClass, {[&](HWND w) {
                      HWND ok = item(w, 3), details = item(w, 4);
                      EXPECT_EQ(ok, vxtest::focus(w));
                      vxtest::press_key(w, ok, VK_TAB);
                      EXPECT_EQ(details, vxtest::focus(w));
                      vxtest::press_key(w, details, VK_ESCAPE);
                      EXPECT_FALSE(returned);
                      EXPECT_TRUE(IsWindowVisible(w));
                      vxtest::press_key(w, details, VK_RETURN);  // presses the focused button
                      EXPECT_FALSE(IsWindowEnabled(details));
                      EXPECT_EQ(ok, vxtest::focus(w));
                      vxtest::press_key(w, ok, VK_ESCAPE);
                      EXPECT_FALSE(returned);
                      vxtest::press_key(w, ok, VK_RETURN);
                  }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", 1));
    returned = true;
    EXPECT_EQ(1u, driver.windows());
    EXPECT_EQ(0u, driver.left_open());
}

// A quit message that the host posts while the dialog is open does not end
// the dialog; it is posted again once the dialog is gone, with its exit code,
// so that the host's own message loop still sees it.
TEST_F(ErrorDialog, TheHostsQuitMessageIsPostedAgainWhenTheDialogEnds) {
    const DWORD host = GetCurrentThreadId();
    Driver driver(kClass, {[&](HWND w) {
                      EXPECT_TRUE(PostThreadMessageA(host, WM_QUIT, 7, 0));
                      // Keys queued behind the quit message: once they are
                      // handled, the dialog has taken the quit message.
                      vxtest::press_key(w, item(w, 3), VK_ESCAPE);
                      EXPECT_TRUE(IsWindowVisible(w));
                      click(item(w, 3));
                  }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", 1));
    EXPECT_EQ(1u, driver.windows());
    EXPECT_EQ(0u, driver.left_open());
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, message.wParam);
}

// When the window cannot be made, nothing is shown and the kernel shows its
// message box instead.
TEST_F(ErrorDialog, MessageBoxWhenTheWindowCannotBeMade) {
    VXErrorRaise(-1013, "C", VXERR_ORIGIN);
    vxtest::RefuseWindows refuse(kClass);
    ASSERT_TRUE(refuse.active());
    EXPECT_EQ(0, VXErrorDialog("Could not save", 1));
    Driver driver("#32770", {[](HWND box) {
                      EXPECT_EQ("TEST 1.0", window_text(box));
                      HWND text = FindWindowExA(box, nullptr, "Static", nullptr);
                      while (text && window_text(text).empty())  // the icon
                          text = FindWindowExA(box, text, "Static", nullptr);
                      EXPECT_EQ("Could not save -- File write failure", window_text(text));
                      click(GetDlgItem(box, IDOK));
                  }});
    VXErrorShow("Could not save", -1013);
    EXPECT_EQ(1u, driver.windows());
    EXPECT_EQ(0u, driver.left_open());
    EXPECT_EQ(1u, seam_last_message_box()->shown);
    // The failed showing left no class behind.
    WNDCLASSA unused;
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), kClass, &unused));
}

}  // namespace
