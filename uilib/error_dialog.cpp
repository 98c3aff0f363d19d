// The error dialog, laid out in a fixed container at the kernel's own
// coordinates: the icon, the text centred right of it, OK and the details
// button; after "Details" the window grows to show the list of errors and the
// check box that switches it between the newest chain and all records.  Each
// control is named for the tests and for style rules.  Escape does nothing;
// OK and the close box end the dialog.
#include <gtk/gtk.h>
#include <stdio.h>

#include <algorithm>

#include "uilib/display.h"
#include "uilib/text.h"
#include "uilib/vxui.h"

namespace {

constexpr int kMinWidth = 300, kHeight = 128, kDetailsHeight = 268;
constexpr int kButtonWidth = 75, kButtonHeight = 26;

struct Dialog {
    const PlatErrorDialog *request;
    int width;
    GtkWidget *window, *fixed, *ok, *details, *list, *show_all;
    GtkListStore *rows;
    GMainLoop *loop;
};

double screen_dpi(GdkScreen *screen) {
    double dpi = gdk_screen_get_resolution(screen);
    return dpi > 0 ? dpi : 96;
}

// The dialog font's height: 8 points at the screen's resolution, in whole
// pixels.
int font_pixels(double dpi) { return static_cast<int>(8 * dpi / 72 + 0.5); }

// The font on every control of the dialog, and buttons and check box without
// the theme's padding and minimum sizes, so that they take the sizes given.
// GTK's style pixels are 1/96 inch whatever the screen; they are scaled so
// that the text is drawn `pixels` high.
GtkCssProvider *dialog_style(int pixels, double dpi) {
    char css[512];
    snprintf(css, sizeof css,
             "#VXERRORLOG, #VXERRORLOG * { font-family: \"Ms Sans Serif\"; font-size: %.3fpx; }\n"
             "#VXERRORLOG button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
             "#VXERRORLOG checkbutton { min-height: 0; padding: 0; }\n",
             pixels * 96 / dpi);
    GtkCssProvider *provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    return provider;
}

void measure(GtkWidget *widget, int pixels, const char *text, int *width, int *height) {
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, "Ms Sans Serif");
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    PangoLayout *layout = gtk_widget_create_pango_layout(widget, text);
    pango_layout_set_font_description(layout, font);
    pango_layout_get_pixel_size(layout, width, height);
    g_object_unref(layout);
    pango_font_description_free(font);
}

GtkWidget *place(Dialog *d, GtkWidget *control, const char *name, int x, int y, int width,
                 int height) {
    gtk_widget_set_name(control, name);
    gtk_widget_set_size_request(control, width, height);
    gtk_fixed_put(GTK_FIXED(d->fixed), control, x, y);
    return control;
}

void add_row(void *list, const char *text) {
    GtkTreeIter row;
    gtk_list_store_append(GTK_LIST_STORE(list), &row);
    gtk_list_store_set(GTK_LIST_STORE(list), &row, 0, vxui_utf8(text).c_str(), -1);
}

// Lists the newest chain or all records, the oldest listed row selected;
// true when that is every record.
bool fill(Dialog *d, bool all) {
    gtk_list_store_clear(d->rows);
    bool whole = d->request->fill(d->rows, add_row, all ? 1 : 0) != 0;
    int count = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(d->rows), nullptr);
    GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d->list));
    if (count > 0) {
        GtkTreePath *last = gtk_tree_path_new_from_indices(count - 1, -1);
        gtk_tree_selection_select_path(selection, last);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(d->list), last, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(last);
    }
    return whole;
}

void finish(Dialog *d) { g_main_loop_quit(d->loop); }

void on_ok(GtkButton *, gpointer dialog) { finish(static_cast<Dialog *>(dialog)); }

gboolean on_close(GtkWidget *, GdkEvent *, gpointer dialog) {
    finish(static_cast<Dialog *>(dialog));
    return TRUE;  // the window goes when the dialog ends
}

void on_show_all(GtkToggleButton *box, gpointer dialog) {
    fill(static_cast<Dialog *>(dialog), gtk_toggle_button_get_active(box));
}

void on_details(GtkButton *, gpointer dialog) {
    Dialog *d = static_cast<Dialog *>(dialog);
    gtk_widget_set_size_request(d->fixed, d->width, kDetailsHeight);

    GtkWidget *scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    d->rows = gtk_list_store_new(1, G_TYPE_STRING);
    d->list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(d->rows));
    g_object_unref(d->rows);  // the view holds it
    gtk_widget_set_name(d->list, "rows");
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(d->list), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(d->list), -1, "",
                                                gtk_cell_renderer_text_new(), "text", 0, nullptr);
    gtk_container_add(GTK_CONTAINER(scroller), d->list);
    place(d, scroller, "list", 10, 108, d->width - 20, 100);

    d->show_all =
        place(d, gtk_check_button_new_with_mnemonic(vxui_mnemonic(d->request->show_all).c_str()),
              "show-all", 10, 216, 200, 18);
    if (fill(d, false)) gtk_widget_set_sensitive(d->show_all, FALSE);
    g_signal_connect(d->show_all, "toggled", G_CALLBACK(on_show_all), d);

    gtk_widget_grab_focus(d->ok);
    gtk_window_set_default(GTK_WINDOW(d->window), d->ok);
    gtk_widget_set_sensitive(d->details, FALSE);
    gtk_widget_show_all(d->window);
}

}  // namespace

int vxui_error_dialog(const PlatErrorDialog *request) {
    if (!vxui_display()) return 0;
    Dialog d{};
    d.request = request;
    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(d.window, "VXERRORLOG");
    gtk_window_set_title(GTK_WINDOW(d.window), vxui_utf8(request->caption).c_str());
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(d.window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(d.window), GDK_WINDOW_TYPE_HINT_DIALOG);
    d.fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(d.window), d.fixed);

    GdkScreen *screen = gtk_widget_get_screen(d.window);
    const double dpi = screen_dpi(screen);
    const int pixels = font_pixels(dpi);
    GtkCssProvider *style = dialog_style(pixels, dpi);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(style),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    std::string text = vxui_utf8(request->text);
    int cx, cy;
    measure(d.window, pixels, text.c_str(), &cx, &cy);
    d.width = std::max(cx + 80, kMinWidth);
    gtk_widget_set_size_request(d.fixed, d.width, kHeight);

    GtkWidget *icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), 32);
    place(&d, icon, "icon", 10, 10, -1, -1);
    GtkWidget *label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    place(&d, label, "text", std::max((d.width - cx) / 2, 56), 26 - cy / 2, cx, cy);

    const int middle = d.width / 2;
    d.ok = place(&d, gtk_button_new_with_mnemonic(vxui_mnemonic(request->ok).c_str()), "ok",
                 middle - (request->details ? 83 : 37), 60, kButtonWidth, kButtonHeight);
    g_signal_connect(d.ok, "clicked", G_CALLBACK(on_ok), &d);
    if (request->details) {
        d.details = place(&d, gtk_button_new_with_mnemonic(vxui_mnemonic(request->details).c_str()),
                          "details", middle + 8, 60, kButtonWidth, kButtonHeight);
        g_signal_connect(d.details, "clicked", G_CALLBACK(on_details), &d);
    }
    gtk_widget_set_can_default(d.ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(d.window), d.ok);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(on_close), &d);

    // Centred on the primary screen, as Windows centres on its one screen.
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay *display = gdk_screen_get_display(screen);
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(GTK_WINDOW(d.window), (area.width - d.width) / 2, (area.height - kHeight) / 2);

    d.loop = g_main_loop_new(nullptr, FALSE);
    gtk_widget_show_all(d.window);
    gtk_widget_grab_focus(d.ok);
    g_main_loop_run(d.loop);
    g_main_loop_unref(d.loop);

    gtk_widget_destroy(d.window);
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(style));
    g_object_unref(style);
    while (gtk_events_pending()) gtk_main_iteration();
    return 1;
}
