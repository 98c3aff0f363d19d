// Message boxes (the error dialog is in error_dialog.cpp).  user32 is loaded
// when the first box is asked for, so that a host without a user interface
// never loads it.  While the test seam has answers queued it stands in for the
// user.
#include "platform/ui.h"

#include <windows.h>

#include "platform/seam.h"

namespace {

using MessageBoxFunc = int(WINAPI *)(HWND, LPCSTR, LPCSTR, UINT);

MessageBoxFunc message_box_function() {
    static const MessageBoxFunc function = [] {
        HMODULE user32 = LoadLibraryA("user32.dll");
        return user32 ? reinterpret_cast<MessageBoxFunc>(
                            reinterpret_cast<void (*)()>(GetProcAddress(user32, "MessageBoxA")))
                      : nullptr;
    }();
    return function;
}

}  // namespace

// No user-interface library is loaded on Windows: there is none to replace.
void seam_ui_library(const char *) {}

int plat_message_box(const char *text, const char *caption, uint32_t style) {
    seam_note_message_box(text, caption, style);
    if (seam_ui_answering()) return seam_take_message_box_answer();
    MessageBoxFunc show = message_box_function();
    int answer = show ? show(nullptr, text, caption, style) : 0;
    // 0 or below: no box was shown (Wine without a display gives -1).
    return answer > 0 ? answer : 0;
}
