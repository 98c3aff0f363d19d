// The user-interface library (libvxui64.so, libvxui32.so): message boxes and
// the error dialog over GTK 3.  The kernel's platform layer loads it beside
// the kernel library when it first shows something and looks these names up.
#pragma once

#include "platform/ui.h"

#define VXUI_LIBRARY "libvxui"
#define VXUI_MESSAGE_BOX "vxui_message_box"
#define VXUI_ERROR_DIALOG "vxui_error_dialog"

// As plat_message_box and plat_error_dialog; 0 when no display can be opened.
extern "C" __attribute__((visibility("default"))) int vxui_message_box(const char *text,
                                                                       const char *caption,
                                                                       uint32_t style);
extern "C" __attribute__((visibility("default"))) int vxui_error_dialog(
    const PlatErrorDialog *dialog);
