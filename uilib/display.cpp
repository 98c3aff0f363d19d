/*
 * Initialises GTK once and remembers the result, so a failure is never retried.
 */
#include "uilib/display.h"

#include <gtk/gtk.h>

bool vxui_display(void) {
    static const bool opened = gtk_init_check(nullptr, nullptr);
    return opened;
}
