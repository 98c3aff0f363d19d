// The test seam's stand-in for the user at message boxes and the error
// dialog, shared by the system layers (it holds no system call).
#include <stdio.h>
#include <string.h>

#include "core/text.h"
#include "platform/seam.h"
#include "platform/ui.h"

namespace {

SeamMessageBox last_box;
int box_answers[8];
unsigned box_answers_queued;
SeamDialog last_dialog;
int dialog_answers[8];
unsigned dialog_answers_queued;
// Set by the first queued answer, cleared when both queues are emptied.
bool box_seam_on, dialog_seam_on;

void queue(int *answers, unsigned &queued, int answer) {
    if (queued < 8) answers[queued++] = answer;
}

int take(int *answers, unsigned &queued) {
    if (queued == 0) return 0;
    int answer = answers[0];
    memmove(answers, answers + 1, --queued * sizeof answers[0]);
    return answer;
}

void append_row(void *list, const char *text) {
    char *rows = static_cast<char *>(list);
    size_t size = rows == last_dialog.chain ? sizeof last_dialog.chain : sizeof last_dialog.all;
    size_t used = strlen(rows);
    snprintf(rows + used, size - used, "%s\n", text);
}

}  // namespace

void seam_answer_message_box(int answer) {
    if (answer < 0) {
        box_answers_queued = 0;
        box_seam_on = false;
        last_box = SeamMessageBox{};
        return;
    }
    box_seam_on = true;
    queue(box_answers, box_answers_queued, answer);
}

void seam_answer_dialog(int answer) {
    if (answer < 0) {
        dialog_answers_queued = 0;
        dialog_seam_on = false;
        last_dialog = SeamDialog{};
        return;
    }
    dialog_seam_on = true;
    queue(dialog_answers, dialog_answers_queued, answer);
}

const SeamMessageBox *seam_last_message_box(void) { return &last_box; }
const SeamDialog *seam_last_dialog(void) { return &last_dialog; }

int seam_ui_answering(void) { return box_seam_on || dialog_seam_on; }

void seam_note_message_box(const char *text, const char *caption, uint32_t style) {
    vx_copy(last_box.text, text);
    vx_copy(last_box.caption, caption);
    last_box.style = style;
    ++last_box.shown;
}

int seam_take_message_box_answer(void) { return take(box_answers, box_answers_queued); }

int seam_take_dialog_answer(const PlatErrorDialog *dialog) {
    SeamDialog &d = last_dialog;
    vx_copy(d.caption, dialog->caption);
    vx_copy(d.text, dialog->text);
    vx_copy(d.ok, dialog->ok);
    vx_copy(d.details, dialog->details);
    vx_copy(d.show_all, dialog->show_all);
    d.chain[0] = d.all[0] = 0;
    d.chain_is_all = dialog->fill(d.chain, append_row, 0);
    d.all_is_all = dialog->fill(d.all, append_row, 1);
    ++d.shown;
    return take(dialog_answers, dialog_answers_queued);
}
