// Message boxes and the error dialog through the user-interface library,
// which is loaded beside the kernel library the first time something is to be
// shown and stays loaded (a toolkit cannot be unloaded safely).  Without it,
// nothing is shown.  The test seam can stand in for the user instead.
#include "platform/ui.h"

#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/text.h"
#include "platform/seam.h"
#include "uilib/vxui.h"

namespace {

SeamMessageBox last_box;
int box_answers[8];
unsigned box_answers_queued;
SeamDialog last_dialog;
int dialog_answers[8];
unsigned dialog_answers_queued;
// Set by the first queued answer, cleared when both queues are emptied.
bool box_seam_on, dialog_seam_on;
const char *library_override;

using MessageBoxFn = int (*)(const char *, const char *, uint32_t);
using ErrorDialogFn = int (*)(const PlatErrorDialog *);

pthread_mutex_t library_lock = PTHREAD_MUTEX_INITIALIZER;
char loaded_path[PATH_MAX];
void *loaded;

void queue(int *answers, unsigned &queued, int answer) {
    if (queued < 8) answers[queued++] = answer;
}

int take(int *answers, unsigned &queued) {
    if (queued == 0) return 0;
    int answer = answers[0];
    memmove(answers, answers + 1, --queued * sizeof answers[0]);
    return answer;
}

// The library's path: the seam's, else the file beside the kernel library.
bool library_path(char *out, size_t size) {
    if (library_override) {
        vx_copy(out, library_override, size);
        return true;
    }
    Dl_info info;
    char real[PATH_MAX];
    if (!dladdr(reinterpret_cast<void *>(&plat_message_box), &info) || !info.dli_fname ||
        !realpath(info.dli_fname, real))
        return false;
    char *slash = strrchr(real, '/');
    if (!slash) return false;
    slash[1] = 0;
    int n =
        snprintf(out, size, "%s%s%d.so", real, VXUI_LIBRARY, static_cast<int>(sizeof(void *) * 8));
    return n > 0 && static_cast<size_t>(n) < size;
}

void *ui_function(const char *name) {
    pthread_mutex_lock(&library_lock);
    char path[PATH_MAX];
    void *library = nullptr;
    if (library_path(path, sizeof path)) {
        if (!loaded || strcmp(path, loaded_path) != 0) {
            // A library that cannot be loaded is looked for again next time.
            void *opened = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (opened) {
                loaded = opened;
                vx_copy(loaded_path, path);
            }
            library = opened;
        } else {
            library = loaded;
        }
    }
    pthread_mutex_unlock(&library_lock);
    return library ? dlsym(library, name) : nullptr;
}

void append_row(void *list, const char *text) {
    char *rows = static_cast<char *>(list);
    size_t size = rows == last_dialog.chain ? sizeof last_dialog.chain : sizeof last_dialog.all;
    size_t used = strlen(rows);
    snprintf(rows + used, size - used, "%s\n", text);
}

void record_dialog(const PlatErrorDialog *dialog) {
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
void seam_ui_library(const char *path) { library_override = path; }

int plat_message_box(const char *text, const char *caption, uint32_t style) {
    vx_copy(last_box.text, text);
    vx_copy(last_box.caption, caption);
    last_box.style = style;
    ++last_box.shown;
    if (box_seam_on || dialog_seam_on) return take(box_answers, box_answers_queued);
    auto show = reinterpret_cast<MessageBoxFn>(ui_function(VXUI_MESSAGE_BOX));
    return show ? show(text, caption, style) : 0;
}

int plat_error_dialog(const PlatErrorDialog *dialog) {
    if (box_seam_on || dialog_seam_on) {
        record_dialog(dialog);
        return take(dialog_answers, dialog_answers_queued);
    }
    auto show = reinterpret_cast<ErrorDialogFn>(ui_function(VXUI_ERROR_DIALOG));
    return show ? show(dialog) : 0;
}
