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

const char *library_override;

using MessageBoxFn = int (*)(const char *, const char *, uint32_t);
using ErrorDialogFn = int (*)(const PlatErrorDialog *);

pthread_mutex_t library_lock = PTHREAD_MUTEX_INITIALIZER;
char loaded_path[PATH_MAX];
void *loaded;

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

}  // namespace

void seam_ui_library(const char *path) { library_override = path; }

int plat_message_box(const char *text, const char *caption, uint32_t style) {
    seam_note_message_box(text, caption, style);
    if (seam_ui_answering()) return seam_take_message_box_answer();
    auto show = reinterpret_cast<MessageBoxFn>(ui_function(VXUI_MESSAGE_BOX));
    return show ? show(text, caption, style) : 0;
}

int plat_error_dialog(const PlatErrorDialog *dialog) {
    if (seam_ui_answering()) return seam_take_dialog_answer(dialog);
    auto show = reinterpret_cast<ErrorDialogFn>(ui_function(VXUI_ERROR_DIALOG));
    return show ? show(dialog) : 0;
}
