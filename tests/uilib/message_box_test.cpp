// Message boxes of the user-interface library, shown on the test's X server
// and answered by pressing their buttons and keys; the disk prompt through
// the real box.
#include <gtest/gtest.h>

#include <string>

#include "platform/seam.h"
#include "platform/ui.h"
#include "support/kernel.h"
#include "uilib/driver.h"

namespace {

using vxtest::Driver;

// One way of answering the box. `answer` is a plain function pointer, so the lambdas in the table
// can't capture anything and get the box as their argument. `style` holds the button set alone;
// the test adds the modality flag in the call.
struct Answer {
    const char *how;
    uint32_t style;
    int expected;
    void (*answer)(GtkWidget *box);
};

// Finds the button by its response id, which works because the box uses the PLAT_ID_ values as its
// GTK response ids. The box's style must include that button.
void press(GtkWidget *box, int response) {
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response)));
}

// Escape and the close box press no button, so their result depends on the style: PLAT_ID_CANCEL
// where there is a Cancel button, PLAT_ID_OK for the box that has only OK.
const Answer answers[] = {
    {"Retry", PLAT_MB_RETRYCANCEL, PLAT_ID_RETRY, [](GtkWidget *b) { press(b, PLAT_ID_RETRY); }},
    {"Cancel", PLAT_MB_RETRYCANCEL, PLAT_ID_CANCEL, [](GtkWidget *b) { press(b, PLAT_ID_CANCEL); }},
    {"Escape", PLAT_MB_RETRYCANCEL, PLAT_ID_CANCEL,
     [](GtkWidget *b) { vxtest::press_key(b, GDK_KEY_Escape); }},
    {"Return on the default", PLAT_MB_RETRYCANCEL, PLAT_ID_RETRY,
     [](GtkWidget *b) { vxtest::press_key(b, GDK_KEY_Return); }},
    {"close box", PLAT_MB_RETRYCANCEL, PLAT_ID_CANCEL,
     [](GtkWidget *b) { gtk_window_close(GTK_WINDOW(b)); }},
    {"OK", PLAT_MB_OK, PLAT_ID_OK, [](GtkWidget *b) { press(b, PLAT_ID_OK); }},
    {"close box of OK", PLAT_MB_OK, PLAT_ID_OK,
     [](GtkWidget *b) { gtk_window_close(GTK_WINDOW(b)); }},
};

TEST(MessageBox, ReturnsTheButtonPressed) {
    seam_ui_library(VXTEST_UI_LIBRARY);
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.how);
        Driver driver({[&](GtkWidget *box) {
            ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(box));
            EXPECT_STREQ("Caption", gtk_window_get_title(GTK_WINDOW(box)));
            // An exact comparison works because PLAT_MB_TASKMODAL is not in the table's styles.
            // The three checks below then cover both sets: Retry and Cancel without OK, or OK
            // without the other two.
            const bool retry = a.style == PLAT_MB_RETRYCANCEL;
            EXPECT_EQ(retry, gtk_dialog_get_widget_for_response(GTK_DIALOG(box), PLAT_ID_RETRY) !=
                                 nullptr);
            EXPECT_EQ(retry, gtk_dialog_get_widget_for_response(GTK_DIALOG(box), PLAT_ID_CANCEL) !=
                                 nullptr);
            EXPECT_EQ(!retry,
                      gtk_dialog_get_widget_for_response(GTK_DIALOG(box), PLAT_ID_OK) != nullptr);
            // Comes last, since answering ends the box and the checks above need its widgets.
            a.answer(box);
        }});
        EXPECT_EQ(a.expected, plat_message_box("Text", "Caption", a.style | PLAT_MB_TASKMODAL));
        EXPECT_EQ(1u, driver.windows());
    }
}

TEST(MessageBox, ShowsWindows1252TextWithTheStyleIcon) {
    seam_ui_library(VXTEST_UI_LIBRARY);
    Driver driver({[](GtkWidget *box) {
        gchar *text = nullptr;
        GtkMessageType type;
        // g_object_get hands out a copy of the string and, further down, a new reference to the
        // image; the action has to release both.
        g_object_get(box, "text", &text, "message-type", &type, nullptr);
        EXPECT_STREQ("Bitte legen Sie den richtigen Datentr\xC3\xA4ger ein \xE2\x82\xAC", text);
        EXPECT_EQ(GTK_MESSAGE_WARNING, type);
        g_free(text);
        GtkWidget *image = nullptr;
        g_object_get(box, "image", &image, nullptr);
        ASSERT_TRUE(image);
        const gchar *icon = nullptr;
        // The name still belongs to the image, so it is compared before the reference is dropped.
        gtk_image_get_icon_name(GTK_IMAGE(image), &icon, nullptr);
        EXPECT_STREQ("dialog-warning", icon);
        EXPECT_TRUE(gtk_widget_get_mapped(image));
        g_object_unref(image);
        EXPECT_STREQ("Caf\xC3\xA9", gtk_window_get_title(GTK_WINDOW(box)));
        vxtest::screenshot(box, "message-box-retry-cancel");
        press(box, PLAT_ID_RETRY);
    }});
    // The arguments are single-byte text and GTK holds UTF-8: byte E4 must arrive as C3 A4, 80 as
    // E2 82 AC, and E9 in the caption as C3 A9.
    EXPECT_EQ(PLAT_ID_RETRY,
              plat_message_box("Bitte legen Sie den richtigen Datentr\xE4ger ein \x80", "Caf\xE9",
                               PLAT_MB_RETRYCANCEL | PLAT_MB_ICONWARNING | PLAT_MB_TASKMODAL));
}

// The disk prompt: Retry looks again (the disk is in by then), Cancel gives
// the error back.
class DiskPrompt : public vxtest::KernelTest {
protected:
    void SetUp() override {
        ASSERT_EQ(0, start(""));
        VXErrorUiSet(1);
        seam_ui_library(VXTEST_UI_LIBRARY);
        // Maps E: to a directory that is not created here, so the first look at the drive fails
        // and brings up the prompt.
        seam_drive_map(("E=" + dir.file("e") + ":removable").c_str());
    }
};

TEST_F(DiskPrompt, RetryLooksAgain) {
    Driver driver({[&](GtkWidget *box) {
        gchar *text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        EXPECT_STREQ("Cannot access E:\\\nPlease insert the correct disk", text);
        g_free(text);
        EXPECT_STREQ("TEST 1.0", gtk_window_get_title(GTK_WINDOW(box)));
        // The directory must exist before Retry is pressed, because the press lets VXDirCheck look
        // again; that second look succeeds and gives 0.
        dir.mkdir("e");
        press(box, PLAT_ID_RETRY);
    }});
    char path[256] = "E:\\";
    EXPECT_EQ(0, VXDirCheck(path, 0));
    EXPECT_EQ(1u, driver.windows());
}

TEST_F(DiskPrompt, CancelReturnsTheError) {
    // The first action presses Retry without creating the directory, so the second look fails too
    // and a second box appears. Cancel on that one ends the loop with -1028, hence two windows.
    Driver driver({[](GtkWidget *box) { press(box, PLAT_ID_RETRY); },
                   [](GtkWidget *box) { press(box, PLAT_ID_CANCEL); }});
    char path[256] = "E:\\";
    EXPECT_EQ(-1028, VXDirCheck(path, 0));
    EXPECT_EQ(2u, driver.windows());
}

}  // namespace
