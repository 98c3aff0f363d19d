// Message boxes in the manner of Windows' own: the buttons and icon of the
// style, and the answer of the button pressed.  Escape and the close box
// answer Cancel where the box has that button, else OK.
#include <gtk/gtk.h>

#include "uilib/display.h"
#include "uilib/text.h"
#include "uilib/vxui.h"

namespace {

struct Icon {
    GtkMessageType type;
    const char *name;  // null: no icon
};

Icon icon(uint32_t style) {
    switch (style & PLAT_MB_ICONS) {
        case 0x10:
            return {GTK_MESSAGE_ERROR, "dialog-error"};
        case 0x20:
            return {GTK_MESSAGE_QUESTION, "dialog-question"};
        case 0x30:
            return {GTK_MESSAGE_WARNING, "dialog-warning"};
        case 0x40:
            return {GTK_MESSAGE_INFO, "dialog-information"};
        default:
            return {GTK_MESSAGE_OTHER, nullptr};
    }
}

}  // namespace

int vxui_message_box(const char *text, const char *caption, uint32_t style) {
    if (!vxui_display()) return 0;
    const Icon kind = icon(style);
    GtkWidget *box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind.type, GTK_BUTTONS_NONE,
                                            "%s", vxui_utf8(text).c_str());
    if (kind.name) {
        // GTK 3 boxes show no icon of their own; the image is deprecated but
        // still laid out beside the text.
        GtkWidget *image = gtk_image_new_from_icon_name(kind.name, GTK_ICON_SIZE_DIALOG);
        gtk_widget_show(image);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_set(box, "message-type", kind.type, nullptr);  // the image reset it
    }
    gtk_window_set_title(GTK_WINDOW(box), vxui_utf8(caption).c_str());
    int escape = PLAT_ID_OK;
    if ((style & PLAT_MB_BUTTONS) == PLAT_MB_RETRYCANCEL) {
        gtk_dialog_add_button(GTK_DIALOG(box), "_Retry", PLAT_ID_RETRY);
        gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", PLAT_ID_CANCEL);
        gtk_dialog_set_default_response(GTK_DIALOG(box), PLAT_ID_RETRY);
        escape = PLAT_ID_CANCEL;
    } else {
        gtk_dialog_add_button(GTK_DIALOG(box), "_OK", PLAT_ID_OK);
    }
    int answer = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration();
    return answer > 0 ? answer : escape;
}
