// Message boxes.  No user-interface layer is loaded on this platform, so no
// box is shown unless the test seam stands in for the user.
#include "platform/ui.h"

#include <string.h>

#include "platform/seam.h"

namespace {

SeamMessageBox last_box;
int answers[8];
unsigned answers_queued;

void copy_cut(char *out, size_t size, const char *text) {
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

void seam_answer_message_box(int answer) {
    if (answer < 0) {
        answers_queued = 0;
        last_box = SeamMessageBox{};
        return;
    }
    if (answers_queued < sizeof answers / sizeof answers[0]) answers[answers_queued++] = answer;
}

const SeamMessageBox *seam_last_message_box(void) { return &last_box; }

int plat_message_box(const char *text, const char *caption, uint32_t style) {
    copy_cut(last_box.text, sizeof last_box.text, text);
    copy_cut(last_box.caption, sizeof last_box.caption, caption);
    last_box.style = style;
    ++last_box.shown;
    if (answers_queued == 0) return 0;
    int answer = answers[0];
    memmove(answers, answers + 1, --answers_queued * sizeof answers[0]);
    return answer;
}
