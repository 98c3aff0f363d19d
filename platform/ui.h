// Message boxes and the error dialog.  On Linux they come from the project's
// user-interface library, loaded when something is first shown; without it,
// or without a display, nothing is shown and the calls return 0.
#pragma once

#include <stdint.h>

// Buttons, icons and modality, and the answers, with the Windows values.
#define PLAT_MB_OK 0x0000u
#define PLAT_MB_RETRYCANCEL 0x0005u
#define PLAT_MB_BUTTONS 0x000Fu
#define PLAT_MB_ICONWARNING 0x0030u
#define PLAT_MB_ICONS 0x00F0u
#define PLAT_MB_TASKMODAL 0x2000u
#define PLAT_ID_OK 1
#define PLAT_ID_CANCEL 2
#define PLAT_ID_RETRY 4

// Shows a message box (texts in Windows-1252) and returns the button chosen,
// or 0 when no box could be shown.
int plat_message_box(const char *text, const char *caption, uint32_t style);

// The error dialog's list: add_row adds one row to `list`, below the others.
typedef void (*PlatAddRow)(void *list, const char *text);
// Fills the list with the newest chain of errors (all == 0) or all of them,
// newest first; returns 1 when that listed every record there is.
typedef int (*PlatFillList)(void *list, PlatAddRow add_row, int all);

// What the error dialog shows.  Texts are Windows-1252; the button and check
// box texts mark their access key with "&".
struct PlatErrorDialog {
    const char *caption;
    const char *text;
    const char *ok;
    const char *details;   // null: no details button
    const char *show_all;  // the check box below the list
    PlatFillList fill;
};

// Shows the error dialog on the calling thread and returns 1 once the user
// has closed it with OK or the close box, or 0 when nothing could be shown.
int plat_error_dialog(const PlatErrorDialog *dialog);
