// Drives the windows that the code under test shows, from inside their own
// event loop: each window, once it is mapped and drawn, gets the next action
// of the list.  Actions read the controls, take screenshots, press buttons and
// send keys through GTK, and wait for redrawing by running the loop, never
// by sleeping.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace vxtest {

using WindowAction = std::function<void(GtkWidget *window)>;

class Driver {
public:
    explicit Driver(std::vector<WindowAction> actions);
    ~Driver();
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;

    // Windows that got their action so far.
    size_t windows() const { return next_; }

private:
    static gboolean on_map(GSignalInvocationHint *, guint, const GValue *values, gpointer self);
    static gboolean on_drawn(GtkWidget *window, cairo_t *, gpointer self);
    static gboolean run_next(gpointer self);

    std::vector<WindowAction> actions_;
    size_t next_ = 0;
    gulong hook_ = 0;
    std::vector<GtkWidget *> ready_;
};

// The control named `name` in the window (the dialog names its controls).
GtkWidget *control(GtkWidget *window, const char *name);
// A control's place and size in its window.
GdkRectangle place(GtkWidget *widget);
// The window's place on the screen and its size.
GdkRectangle frame(GtkWidget *window);
// Runs the loop until the window has been drawn again after `act`.
void redrawn(GtkWidget *window, const std::function<void()> &act);
// Runs the loop until `done` holds.
void run_until(const std::function<bool()> &done);
// Runs the loop until nothing more is pending, the X server included.
void settle(void);
// Sends a key press and release to the window's focus, and settles.
void press_key(GtkWidget *window, guint key, GdkModifierType modifiers = GdkModifierType(0));
// Saves what the X server shows of the window as a PNG named `name` in the
// screenshot directory; returns the file's path.
std::string screenshot(GtkWidget *window, const std::string &name);
// The rows of a tree view's list, in order, and the selected row (-1: none).
std::vector<std::string> rows(GtkWidget *tree);
int selected_row(GtkWidget *tree);

}  // namespace vxtest
