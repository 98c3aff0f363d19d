// The error dialog on the test's X server: the place and size of every
// control before and after "Details", for a short text and one wider than
// 220 pixels; the list's rows, order and selection; the check box and the
// details button; the keys; how it ends.  A screenshot of each state is saved
// beside the test's output.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/seam.h"
#include "support/kernel.h"
#include "uilib/driver.h"

namespace {

using vxtest::control;
using vxtest::Driver;
using vxtest::place;
using vxtest::redrawn;
using Rows = std::vector<std::string>;

// The screen of the test's X server (main.cpp).
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

std::string rect_text(const GdkRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

#define EXPECT_RECT(x, y, w, h, actual) \
    EXPECT_EQ(rect_text(GdkRectangle{x, y, w, h}), rect_text(actual))

// The text's size in the dialog font: 8 points at 96 dots per inch, 11
// pixels, in the face the dialog asks for (or the one fontconfig gives).
void text_size(GtkWidget *window, const char *text, int *width, int *height) {
    PangoFontDescription *font = pango_font_description_from_string("Ms Sans Serif");
    pango_font_description_set_absolute_size(font, 11 * PANGO_SCALE);
    PangoLayout *layout = gtk_widget_create_pango_layout(window, text);
    pango_layout_set_font_description(layout, font);
    pango_layout_get_pixel_size(layout, width, height);
    g_object_unref(layout);
    pango_font_description_free(font);
}

void click(GtkWidget *window, const char *name) {
    gtk_button_clicked(GTK_BUTTON(control(window, name)));
}

void expect_font(GtkWidget *widget) {
    PangoFontDescription *font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL, "font",
                          &font, nullptr);
    ASSERT_TRUE(font);
    EXPECT_STREQ("Ms Sans Serif", pango_font_description_get_family(font));
    // 11 pixels at 96 dots per inch, in points.
    EXPECT_EQ(11 * PANGO_SCALE * 72 / 96, pango_font_description_get_size(font));
    pango_font_description_free(font);
}

class ErrorDialog : public vxtest::KernelTest {
protected:
    void SetUp() override {
        ASSERT_EQ(0, start(""));
        VXErrorUiSet(1);
        seam_ui_library(VXTEST_UI_LIBRARY);
    }
    // Two chains: A alone, then B, C, D.
    void raise_two_chains() {
        VXErrorRaise(-1010, "A", VXERR_ORIGIN);
        VXErrorRaise(-1012, "B", VXERR_ORIGIN);
        VXErrorRaise(-1013, "C", 0);
        VXErrorRaise(-1014, "D", 0);
    }
};

const Rows kChain = {">> Could not delete file (D)", ">> File write failure (C)",
                     "> File read failure (B)"};
const Rows kAll = {">> Could not delete file (D)", ">> File write failure (C)",
                   "> File read failure (B)", "> File not found (A)"};

// Both states of the dialog for a text, with the controls where they belong.
struct LayoutCase {
    const char *name;
    const char *text;
    bool wide;  // wider than 220 pixels
};

const LayoutCase layout_cases[] = {
    {"short", "Could not save", false},
    {"wide", "The settings file could not be written to the disk: File write failure", true},
};

TEST_F(ErrorDialog, ControlsSitAtTheirPlacesInBothStates) {
    raise_two_chains();
    for (const LayoutCase &c : layout_cases) {
        SCOPED_TRACE(c.name);
        Driver driver({[&](GtkWidget *w) {
            int cx, cy;
            text_size(w, c.text, &cx, &cy);
            EXPECT_EQ(c.wide, cx > 220) << cx;
            const int width = std::max(cx + 80, 300), middle = width / 2;
            EXPECT_STREQ("TEST 1.0", gtk_window_get_title(GTK_WINDOW(w)));
            EXPECT_RECT((kScreenWidth - width) / 2, (kScreenHeight - 128) / 2, width, 128,
                        vxtest::frame(w));
            EXPECT_RECT(10, 10, 32, 32, place(control(w, "icon")));
            EXPECT_RECT(std::max((width - cx) / 2, 56), 26 - cy / 2, cx, cy,
                        place(control(w, "text")));
            EXPECT_STREQ(c.text, gtk_label_get_text(GTK_LABEL(control(w, "text"))));
            EXPECT_RECT(middle - 83, 60, 75, 26, place(control(w, "ok")));
            EXPECT_RECT(middle + 8, 60, 75, 26, place(control(w, "details")));
            EXPECT_STREQ("_OK", gtk_button_get_label(GTK_BUTTON(control(w, "ok"))));
            EXPECT_STREQ("_Details>>", gtk_button_get_label(GTK_BUTTON(control(w, "details"))));
            expect_font(control(w, "text"));
            expect_font(gtk_bin_get_child(GTK_BIN(control(w, "ok"))));
            EXPECT_EQ(nullptr, control(w, "list"));
            vxtest::screenshot(w, std::string("dialog-") + c.name);

            redrawn(w, [&] { click(w, "details"); });
            EXPECT_RECT((kScreenWidth - width) / 2, (kScreenHeight - 128) / 2, width, 268,
                        vxtest::frame(w));
            EXPECT_RECT(middle - 83, 60, 75, 26, place(control(w, "ok")));
            EXPECT_RECT(10, 108, width - 20, 100, place(control(w, "list")));
            EXPECT_RECT(10, 216, 200, 18, place(control(w, "show-all")));
            EXPECT_STREQ("_Show all errors",
                         gtk_button_get_label(GTK_BUTTON(control(w, "show-all"))));
            expect_font(gtk_bin_get_child(GTK_BIN(control(w, "show-all"))));
            vxtest::screenshot(w, std::string("dialog-") + c.name + "-details");
            click(w, "ok");
        }});
        EXPECT_EQ(1, VXErrorDialog(c.text, 1));
        EXPECT_EQ(1u, driver.windows());
    }
}

TEST_F(ErrorDialog, WithoutRecordsOnlyOkCentred) {
    for (int offer : {1, 0}) {
        SCOPED_TRACE(offer);
        Driver driver({[](GtkWidget *w) {
            EXPECT_RECT(150 - 37, 60, 75, 26, place(control(w, "ok")));
            EXPECT_EQ(nullptr, control(w, "details"));
            vxtest::screenshot(w, "dialog-ok-only");
            click(w, "ok");
        }});
        EXPECT_EQ(1, VXErrorDialog("Done", offer));
        EXPECT_EQ(1u, driver.windows());
    }
}

TEST_F(ErrorDialog, ListShowsTheChainOrAllRecordsOldestSelected) {
    raise_two_chains();
    Driver driver({[](GtkWidget *w) {
        GtkWidget *details = control(w, "details");
        redrawn(w, [&] { click(w, "details"); });
        GtkWidget *rows = control(w, "rows");
        GtkWidget *all = control(w, "show-all");
        EXPECT_EQ(kChain, vxtest::rows(rows));
        EXPECT_EQ(2, vxtest::selected_row(rows));
        EXPECT_FALSE(gtk_widget_get_sensitive(details));
        EXPECT_TRUE(gtk_widget_get_sensitive(all));
        EXPECT_TRUE(gtk_widget_is_focus(control(w, "ok")));
        EXPECT_TRUE(gtk_widget_has_default(control(w, "ok")));

        redrawn(w, [&] { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(all), TRUE); });
        EXPECT_EQ(kAll, vxtest::rows(rows));
        EXPECT_EQ(3, vxtest::selected_row(rows));
        vxtest::screenshot(w, "dialog-all-records");

        redrawn(w, [&] { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(all), FALSE); });
        EXPECT_EQ(kChain, vxtest::rows(rows));
        EXPECT_EQ(2, vxtest::selected_row(rows));
        gtk_window_close(GTK_WINDOW(w));
    }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", -1013));
    EXPECT_EQ(1u, driver.windows());
}

// A row wider than the list scrolls sideways.
TEST_F(ErrorDialog, CheckBoxIsDisabledWhenTheChainIsTheWholeLog) {
    const std::string wide(120, 'w');
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorRaise(-1012, wide.c_str(), 0);
    Driver driver({[&](GtkWidget *w) {
        redrawn(w, [&] { click(w, "details"); });
        EXPECT_EQ((Rows{">> File read failure (" + wide + ")", "> File not found (A)"}),
                  vxtest::rows(control(w, "rows")));
        GtkAdjustment *across =
            gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(control(w, "list")));
        EXPECT_GT(gtk_adjustment_get_upper(across), gtk_adjustment_get_page_size(across));
        EXPECT_EQ(1, vxtest::selected_row(control(w, "rows")));
        EXPECT_FALSE(gtk_widget_get_sensitive(control(w, "show-all")));
        vxtest::screenshot(w, "dialog-whole-chain");
        click(w, "ok");
    }});
    EXPECT_EQ(1, VXErrorDialog("Could not read", 1));
}

// Tab and Shift+Tab move between the controls, the access keys press them,
// Escape does nothing; Return on OK ends the dialog.
TEST_F(ErrorDialog, KeyboardMovesBetweenControlsAndEscapeIsIgnored) {
    raise_two_chains();
    Driver driver({[&](GtkWidget *w) {
        GtkWidget *ok = control(w, "ok"), *details = control(w, "details");
        EXPECT_TRUE(gtk_widget_is_focus(ok));
        vxtest::press_key(w, GDK_KEY_Tab);
        EXPECT_TRUE(gtk_widget_is_focus(details));
        vxtest::press_key(w, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        EXPECT_TRUE(gtk_widget_is_focus(ok));

        vxtest::press_key(w, GDK_KEY_Escape);
        EXPECT_TRUE(gtk_widget_get_visible(w));

        // A button pressed from the keyboard shows itself pressed for a
        // moment before it acts.
        vxtest::press_key(w, GDK_KEY_d, GDK_MOD1_MASK);
        vxtest::run_until([&] { return !gtk_widget_get_sensitive(details); });
        EXPECT_FALSE(gtk_widget_get_sensitive(details));
        EXPECT_TRUE(gtk_widget_is_focus(ok));
        vxtest::press_key(w, GDK_KEY_Tab);
        EXPECT_TRUE(gtk_widget_is_focus(control(w, "rows")));
        vxtest::press_key(w, GDK_KEY_Tab);
        EXPECT_TRUE(gtk_widget_is_focus(control(w, "show-all")));
        vxtest::press_key(w, GDK_KEY_s, GDK_MOD1_MASK);
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control(w, "show-all"))));
        EXPECT_EQ(kAll, vxtest::rows(control(w, "rows")));
        vxtest::press_key(w, GDK_KEY_Escape);
        EXPECT_TRUE(gtk_widget_get_visible(w));

        gtk_widget_grab_focus(ok);
        vxtest::press_key(w, GDK_KEY_Return);
    }});
    EXPECT_EQ(1, VXErrorDialog("Could not save", 1));
    EXPECT_EQ(1u, driver.windows());
}

// The fatal path shows its line and "Fatal error" with details, then ends
// the process: run in a process of its own, which notes what it saw.
TEST_F(ErrorDialog, FatalShowsTheDialogThenEnds) {
    // Named by this process; the new one runs these lines too and keeps it.
    setenv("VXTEST_SEEN", dir.file("seen").c_str(), 0);
    int status = vxtest::in_new_process([this] {
        raise_two_chains();
        Driver driver({[](GtkWidget *w) {
            FILE *f = fopen(getenv("VXTEST_SEEN"), "w");
            fprintf(f, "%s|%d", gtk_label_get_text(GTK_LABEL(control(w, "text"))),
                    control(w, "details") != nullptr);
            fclose(f);
            click(w, "ok");
        }});
        VXFatal("FATAL ERROR");
    });
    EXPECT_EQ(1, status);
    EXPECT_EQ("TEST: FATAL ERROR\n -- Fatal error|1", dir.read("seen"));
}

}  // namespace
