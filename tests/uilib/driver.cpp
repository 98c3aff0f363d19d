/*
 * Lets a test act on windows while the code that opened them is still running its event loop. A
 * hook on the "map" signal catches each toplevel window, a draw handler queues it at its first
 * drawing, and an idle callback hands it to the next action. Actions use the free functions to
 * find, measure and operate controls. Some of these run the loop again from inside the action, so
 * callbacks can nest and the Driver's state has to be up to date before each wait.
 */
#include "uilib/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vxtest {

Driver::Driver(std::vector<WindowAction> actions) : actions_(std::move(actions)) {
    if (!gtk_init_check(nullptr, nullptr)) {
        ADD_FAILURE() << "no display";
        return;
    }
    // Screenshots show the end of a change, not a moment of its transition.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    // An emission hook sees the signal from every widget, so the test needs no pointer to a window
    // beforehand.
    hook_ = g_signal_add_emission_hook(map, 0, on_map, this, nullptr);
}

Driver::~Driver() {
    // The draw handlers and queued idle calls hold this object's address too and are not removed
    // here, so the Driver has to outlive the windows it caught.
    if (hook_) g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), hook_);
}

gboolean Driver::on_map(GSignalInvocationHint *, guint, const GValue *values, gpointer self) {
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (gtk_widget_is_toplevel(widget) && GTK_IS_WINDOW(widget))
        g_signal_connect(widget, "draw", G_CALLBACK(on_drawn), self);
    // TRUE keeps the hook; FALSE would drop it after the first widget mapped.
    return TRUE;
}

// The first drawing of a window: its action runs once the painting is done.
gboolean Driver::on_drawn(GtkWidget *window, cairo_t *, gpointer self) {
    Driver *d = static_cast<Driver *>(self);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_drawn), self);
    d->ready_.push_back(window);
    g_idle_add(run_next, self);
    // FALSE lets the window's own drawing go on; TRUE would stop it.
    return FALSE;
}

gboolean Driver::run_next(gpointer self) {
    Driver *d = static_cast<Driver *>(self);
    GtkWidget *window = d->ready_.front();
    // Removed before settle(), which can run the next queued call and must then find another
    // window in front.
    d->ready_.erase(d->ready_.begin());
    settle();
    if (d->next_ < d->actions_.size()) {
        // next_ moves on before the call, so a window opened during this action gets the following
        // one.
        d->actions_[d->next_++](window);
    } else {
        ADD_FAILURE() << "a window more than expected";
        gtk_window_close(GTK_WINDOW(window));
    }
    return G_SOURCE_REMOVE;
}

namespace {

// found points to two slots: the name sought and the widget found. gtk_container_forall cannot be
// stopped early, so once the second slot is filled the remaining calls return at once.
void find_named(GtkWidget *widget, gpointer found) {
    GtkWidget **result = static_cast<GtkWidget **>(found);
    if (result[1]) return;
    if (g_strcmp0(gtk_widget_get_name(widget), reinterpret_cast<const char *>(result[0])) == 0) {
        result[1] = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), find_named, found);
}

}  // namespace

GtkWidget *control(GtkWidget *window, const char *name) {
    GtkWidget *result[2] = {reinterpret_cast<GtkWidget *>(const_cast<char *>(name)), nullptr};
    gtk_container_forall(GTK_CONTAINER(window), find_named, result);
    return result[1];
}

GdkRectangle place(GtkWidget *widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    // The allocation's position counts from the widget's GdkWindow, which need not be the
    // toplevel's, so only its size is used.
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
    return {x, y, a.width, a.height};
}

GdkRectangle frame(GtkWidget *window) {
    GdkWindow *w = gtk_widget_get_window(window);
    GdkRectangle r{0, 0, gdk_window_get_width(w), gdk_window_get_height(w)};
    gdk_window_get_origin(w, &r.x, &r.y);
    return r;
}

void settle(void) {
    // The round trip brings in events the server has already sent, which gtk_events_pending might
    // miss.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void run_until(const std::function<bool()> &done) {
    while (!done()) gtk_main_iteration_do(TRUE);
}

void redrawn(GtkWidget *window, const std::function<void()> &act) {
    bool drawn = false;
    auto on_draw = +[](GtkWidget *, cairo_t *, gpointer flag) -> gboolean {
        *static_cast<bool *>(flag) = true;
        return FALSE;
    };
    // Connected before act, so that a drawing inside act counts. If act causes no drawing, the
    // loop below does not end.
    gulong id = g_signal_connect(window, "draw", G_CALLBACK(on_draw), &drawn);
    act();
    while (!drawn) gtk_main_iteration_do(TRUE);
    // The handler points at the local drawn, so it must be gone before the function returns.
    g_signal_handler_disconnect(window, id);
    settle();
}

// The events go through GTK's own dispatch, as from the X server, since a
// window without a window manager never gets the keyboard focus.
void press_key(GtkWidget *window, guint key, GdkModifierType modifiers) {
    GdkDisplay *display = gtk_widget_get_display(window);
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key, &keys, &count);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *event = gdk_event_new(type);
        // gdk_event_free releases the window, so the event needs a reference of its own.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = key;
        event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
    settle();
}

std::string screenshot(GtkWidget *window, const std::string &name) {
    // The result is ignored, as the directory is already there after the first screenshot; a real
    // failure shows when the save is checked.
    mkdir(VXTEST_SCREENSHOTS, 0777);
    std::string path = std::string(VXTEST_SCREENSHOTS) + "/" + name + ".png";
    settle();
    GdkWindow *w = gtk_widget_get_window(window);
    GdkPixbuf *shot =
        gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
    EXPECT_TRUE(shot && gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    if (shot) g_object_unref(shot);
    return path;
}

std::vector<std::string> rows(GtkWidget *tree) {
    std::vector<std::string> texts;
    GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(tree));
    GtkTreeIter row;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
        gchar *text = nullptr;
        gtk_tree_model_get(model, &row, 0, &text, -1);
        texts.push_back(text ? text : "");
        g_free(text);
    }
    return texts;
}

int selected_row(GtkWidget *tree) {
    GtkTreeModel *model;
    GtkTreeIter row;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), &model,
                                         &row))
        return -1;
    GtkTreePath *path = gtk_tree_model_get_path(model, &row);
    // The indices belong to the path, so the number is read before the path is freed.
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

}  // namespace vxtest
