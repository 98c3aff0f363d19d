// Message boxes.  They need a user-interface layer, which this platform
// layer does not load: with none there is no box to show.
#pragma once

#include <stdint.h>

// Buttons, icons and modality, and the answers, with the Windows values.
#define PLAT_MB_RETRYCANCEL 0x0005u
#define PLAT_MB_ICONWARNING 0x0030u
#define PLAT_MB_TASKMODAL 0x2000u
#define PLAT_ID_CANCEL 2
#define PLAT_ID_RETRY 4

// Shows a message box and returns the button chosen, or 0 when no box
// could be shown.
int plat_message_box(const char *text, const char *caption, uint32_t style);
