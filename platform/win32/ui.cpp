// Message boxes.  user32 is loaded when the first box is asked for, so that a
// host without a user interface never loads it.  While the test seam has
// answers queued it stands in for the user.
#include "platform/ui.h"

#include <string.h>
#include <windows.h>

#include "platform/seam.h"

namespace {

SeamMessageBox last_box;
int answers[8];
unsigned answers_queued;
bool seam_answers;  // the seam answers every box until it is reset

void copy_cut(char *out, size_t size, const char *text) {
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(out, text, n);
    out[n] = 0;
}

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

void seam_answer_message_box(int answer) {
    if (answer < 0) {
        answers_queued = 0;
        last_box = SeamMessageBox{};
        seam_answers = false;
        return;
    }
    seam_answers = true;
    if (answers_queued < sizeof answers / sizeof answers[0]) answers[answers_queued++] = answer;
}

const SeamMessageBox *seam_last_message_box(void) { return &last_box; }

int plat_message_box(const char *text, const char *caption, uint32_t style) {
    copy_cut(last_box.text, sizeof last_box.text, text);
    copy_cut(last_box.caption, sizeof last_box.caption, caption);
    last_box.style = style;
    ++last_box.shown;
    if (seam_answers) {
        if (answers_queued == 0) return 0;
        int answer = answers[0];
        memmove(answers, answers + 1, --answers_queued * sizeof answers[0]);
        return answer;
    }
    MessageBoxFunc show = message_box_function();
    int answer = show ? show(nullptr, text, caption, style) : 0;
    // 0 or below: no box was shown (Wine without a display gives -1).
    return answer > 0 ? answer : 0;
}
