// The error dialog on Windows: a window of its own class, built at run time
// from the system's controls (no dialog resource) and run by its own message
// loop until the user closes it.  user32 and gdi32 are loaded when the first
// dialog is shown, so that a host that never shows one never loads them.
// While the test seam has answers queued it stands in for the user.
#include <string.h>
#include <windows.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/seam.h"
#include "platform/ui.h"

namespace {

// clang-format off
#define USER32_FUNCTIONS(F) \
    F(RegisterClassA) F(UnregisterClassA) F(LoadIconA) F(LoadCursorA) F(CreateWindowExA) \
    F(DestroyWindow) F(GetDC) F(ReleaseDC) F(SendMessageA) F(GetSystemMetrics) F(MoveWindow) \
    F(GetWindowRect) F(GetClientRect) F(ShowWindow) F(GetMessageA) F(IsDialogMessageA) \
    F(TranslateMessage) F(DispatchMessageA) F(PostQuitMessage) F(DefDlgProcA) F(GetDlgItem) \
    F(SetFocus) F(EnableWindow) F(InvalidateRect)
#define GDI32_FUNCTIONS(F) \
    F(GetDeviceCaps) F(CreateFontA) F(SelectObject) F(GetTextExtentPointA) F(DeleteObject)
// clang-format on

struct Api {
#define DECLARE(name) decltype(&::name) name;
    USER32_FUNCTIONS(DECLARE) GDI32_FUNCTIONS(DECLARE)
#undef DECLARE
};

template <typename Function>
bool bind(HMODULE library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(library ? GetProcAddress(library, name) : nullptr));
    return function != nullptr;
}

// The functions the dialog calls, or null when a library or one of them is
// missing.
const Api *api() {
    static Api functions;
    static const bool loaded = [] {
        HMODULE user32 = LoadLibraryA("user32.dll"), gdi32 = LoadLibraryA("gdi32.dll");
        bool all = true;
#define BIND_USER32(name) all = bind(user32, #name, functions.name) && all;
#define BIND_GDI32(name) all = bind(gdi32, #name, functions.name) && all;
        USER32_FUNCTIONS(BIND_USER32) GDI32_FUNCTIONS(BIND_GDI32);
#undef BIND_USER32
#undef BIND_GDI32
        return all;
    }();
    return loaded ? &functions : nullptr;
}

const char kClass[] = "VXERRORLOG";
constexpr int kIconId = 1, kTextId = 2, kOkId = 3, kDetailsId = 4, kListId = 5, kShowAllId = 6;
constexpr int kMinWidth = 300, kHeight = 128, kDetailsHeight = 268;
constexpr int kButtonWidth = 75, kButtonHeight = 26;
constexpr WORD kModuleIcon = 101;
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;  // 0xC80084
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP;
// 0x50B10100: the list has a border inside its client edge.
constexpr DWORD kListStyle =
    kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT;

// The one dialog of the process, for its window procedure.
struct Layout {
    const Api *api;
    const PlatErrorDialog *request;
    HINSTANCE module;
    HFONT font;
    int width;
    bool done;
};
Layout layout;

HWND add_control(HWND parent, DWORD ex_style, const char *kind, const char *text, DWORD style,
                 int x, int y, int width, int height, int id) {
    const Api &a = *layout.api;
    HWND control = a.CreateWindowExA(ex_style, kind, text, style, x, y, width, height, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     layout.module, nullptr);
    if (control) a.SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(layout.font), 0);
    return control;
}

struct ListFill {
    HWND list;
    HDC dc;
    LONG widest;
};

void add_row(void *list, const char *text) {
    const Api &a = *layout.api;
    ListFill *fill = static_cast<ListFill *>(list);
    a.SendMessageA(fill->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SIZE size{};
    if (a.GetTextExtentPointA(fill->dc, text, static_cast<int>(strlen(text)), &size))
        fill->widest = std::max(fill->widest, size.cx);
}

// Lists the newest chain or all records, newest first, with the oldest
// listed row selected; true when that listed every record there is.
bool fill_list(HWND list, bool all) {
    const Api &a = *layout.api;
    a.SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    a.SendMessageA(list, LB_RESETCONTENT, 0, 0);
    ListFill fill{list, a.GetDC(list), 0};
    a.SelectObject(fill.dc, layout.font);
    bool whole = layout.request->fill(&fill, add_row, all ? 1 : 0) != 0;
    a.ReleaseDC(list, fill.dc);
    a.SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(fill.widest), 0);
    LRESULT rows = a.SendMessageA(list, LB_GETCOUNT, 0, 0);
    a.SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(rows - 1), 0);  // -1: no row
    a.SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    a.InvalidateRect(list, nullptr, TRUE);
    return whole;
}

// The window grows to show the list and the check box; OK takes the focus
// and the default, and the details button is done with.
void show_details(HWND window) {
    const Api &a = *layout.api;
    RECT frame, client;
    a.GetWindowRect(window, &frame);
    a.MoveWindow(window, frame.left, frame.top, layout.width, kDetailsHeight, TRUE);
    a.GetClientRect(window, &client);
    HWND list = add_control(window, WS_EX_CLIENTEDGE, "LISTBOX", "", kListStyle, 10, 108,
                            client.right - 20, 100, kListId);
    HWND show_all = add_control(window, 0, "BUTTON", layout.request->show_all,
                                kButton | BS_AUTOCHECKBOX, 10, 216, 200, 18, kShowAllId);
    if (fill_list(list, false)) a.EnableWindow(show_all, FALSE);
    HWND ok = a.GetDlgItem(window, kOkId);
    a.SetFocus(ok);
    a.SendMessageA(window, DM_SETDEFID, kOkId, 0);
    a.SendMessageA(ok, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    a.EnableWindow(a.GetDlgItem(window, kDetailsId), FALSE);
}

void finish(void) {
    layout.done = true;
    layout.api->PostQuitMessage(0);
}

// OK and the close box end the dialog; every other command, such as the
// cancel command that Escape sends, is ignored.
LRESULT CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const Api &a = *layout.api;
    if (message == WM_CLOSE) {
        finish();
        return 0;
    }
    if (message != WM_COMMAND) return a.DefDlgProcA(window, message, wparam, lparam);
    switch (LOWORD(wparam)) {
        case kOkId:
            finish();
            break;
        case kDetailsId:
            show_details(window);
            break;
        case kShowAllId: {
            HWND show_all = a.GetDlgItem(window, kShowAllId);
            bool all = a.SendMessageA(show_all, BM_GETCHECK, 0, 0) == BST_CHECKED;
            fill_list(a.GetDlgItem(window, kListId), all);
            break;
        }
    }
    return 0;
}

// The dialog font: the face at 8 points on the screen, every other attribute
// the default.
HFONT dialog_font(HDC dc) {
    const int height = -MulDiv(8, layout.api->GetDeviceCaps(dc, LOGPIXELSY), 72);
    return layout.api->CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Ms Sans Serif");
}

int show(const PlatErrorDialog *request) {
    const Api &a = *layout.api;
    layout.request = request;
    layout.module = static_cast<HINSTANCE>(plat_module_handle());
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = dialog_procedure;
    window_class.cbWndExtra = DLGWINDOWEXTRA;
    window_class.hInstance = layout.module;
    window_class.hIcon = a.LoadIconA(layout.module, MAKEINTRESOURCEA(kModuleIcon));
    window_class.hCursor = a.LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    window_class.lpszClassName = kClass;
    a.RegisterClassA(&window_class);
    HWND window =
        a.CreateWindowExA(WS_EX_DLGMODALFRAME, kClass, request->caption, kWindowStyle, 0, 0,
                          kMinWidth, kHeight, nullptr, nullptr, layout.module, nullptr);
    if (!window) {
        a.UnregisterClassA(kClass, layout.module);
        return 0;
    }

    HDC dc = a.GetDC(window);
    layout.font = dialog_font(dc);
    a.SelectObject(dc, layout.font);
    SIZE text{};
    a.GetTextExtentPointA(dc, request->text, static_cast<int>(strlen(request->text)), &text);

    HWND icon = add_control(window, 0, "STATIC", "", kChild | SS_ICON, 10, 10, 0, 0, kIconId);
    a.SendMessageA(icon, STM_SETICON,
                   reinterpret_cast<WPARAM>(a.LoadIconA(nullptr, IDI_EXCLAMATION)), 0);

    layout.width = std::max(static_cast<int>(text.cx) + 80, kMinWidth);
    a.MoveWindow(window, (a.GetSystemMetrics(SM_CXSCREEN) - layout.width) / 2,
                 (a.GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, layout.width, kHeight, FALSE);
    const int cx = static_cast<int>(text.cx), cy = static_cast<int>(text.cy);
    add_control(window, 0, "STATIC", request->text, kChild | SS_NOPREFIX,
                std::max((layout.width - cx) / 2, 56), 26 - cy / 2, cx, cy, kTextId);
    const int middle = layout.width / 2;
    add_control(window, 0, "BUTTON", request->ok, kButton | BS_DEFPUSHBUTTON,
                middle - (request->details ? 83 : 37), 60, kButtonWidth, kButtonHeight, kOkId);
    if (request->details)
        add_control(window, 0, "BUTTON", request->details, kButton | BS_PUSHBUTTON, middle + 8, 60,
                    kButtonWidth, kButtonHeight, kDetailsId);
    a.ReleaseDC(window, dc);
    a.ShowWindow(window, SW_SHOW);
    layout.done = false;

    // Keyboard navigation between the controls goes through the dialog
    // manager; a quit message that the dialog did not post does not end it,
    // a failing message queue does.  The host's quit message is posted
    // again once the dialog is gone, as the system's modal loops do, so that
    // the host's own loop still sees it.
    MSG message;
    bool host_quit = false;
    WPARAM host_exit_code = 0;
    for (;;) {
        BOOL got = a.GetMessageA(&message, nullptr, 0, 0);
        if (got < 0) break;
        if (got == 0) {
            if (layout.done) break;
            host_quit = true;
            host_exit_code = message.wParam;
            continue;
        }
        if (a.IsDialogMessageA(window, &message)) continue;
        a.TranslateMessage(&message);
        a.DispatchMessageA(&message);
    }

    a.DestroyWindow(window);
    a.UnregisterClassA(kClass, layout.module);
    a.DeleteObject(layout.font);
    layout.font = nullptr;
    if (host_quit) a.PostQuitMessage(static_cast<int>(host_exit_code));
    return 1;
}

}  // namespace

int plat_error_dialog(const PlatErrorDialog *dialog) {
    if (seam_ui_answering()) return seam_take_dialog_answer(dialog);
    layout.api = api();
    return layout.api ? show(dialog) : 0;
}
