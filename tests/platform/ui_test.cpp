/*
 * Checks the platform's message box and error dialog without a user: first with a library path
 * that cannot load, where each call returns 0, then with answers queued in the seam, which records
 * what the dialog was given.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include "platform/seam.h"
#include "support/no_windows.h"

namespace {

// Both the first row and the result depend on all, so a record shows which fill made it: 0 gives
// "chain 1\n2\n" and 0, 1 gives "all 1\n2\n" and 1.
int fill_two(void *list, PlatAddRow add_row, int all) {
    add_row(list, all ? "all 1" : "chain 1");
    add_row(list, "2");
    return all;
}

const PlatErrorDialog kDialog = {"Caption", "Text", "&OK", "&Details>>", "&Show all", fill_two};

TEST(PlatformUi, WithoutTheLibraryNothingIsShown) {
    vxtest::NoWindows no_windows;
    ASSERT_TRUE(no_windows.active());
    seam_ui_library("/nonexistent/libvxui64.so");
    EXPECT_EQ(0, plat_message_box("text", "caption", PLAT_MB_RETRYCANCEL));
    EXPECT_EQ(0, plat_error_dialog(&kDialog));
    // A file that is not a library is as good as none.
    seam_ui_library("/proc/self/status");
    EXPECT_EQ(0, plat_message_box("text", "caption", PLAT_MB_OK));
    EXPECT_EQ(0, plat_error_dialog(&kDialog));
    // Both box requests count although they returned 0; the dialog requests do not.
    EXPECT_EQ(2u, seam_last_message_box()->shown);
    EXPECT_EQ(0u, seam_last_dialog()->shown);
}

TEST(PlatformUi, SeamAnswersDialogsAndRecordsTheirLists) {
    seam_answer_dialog(1);
    EXPECT_EQ(1, plat_error_dialog(&kDialog));
    // The single queued answer is used up, yet this call still counts, making shown 2.
    EXPECT_EQ(0, plat_error_dialog(&kDialog));
    const SeamDialog *d = seam_last_dialog();
    EXPECT_EQ(2u, d->shown);
    EXPECT_STREQ("Caption", d->caption);
    EXPECT_STREQ("Text", d->text);
    EXPECT_STREQ("&OK", d->ok);
    EXPECT_STREQ("&Details>>", d->details);
    EXPECT_STREQ("&Show all", d->show_all);
    EXPECT_STREQ("chain 1\n2\n", d->chain);
    EXPECT_STREQ("all 1\n2\n", d->all);
    EXPECT_EQ(0, d->chain_is_all);
    EXPECT_EQ(1, d->all_is_all);
    // A box asked for meanwhile is answered by the seam too: nothing shows.
    EXPECT_EQ(0, plat_message_box("text", "caption", PLAT_MB_OK));
    seam_answer_dialog(-1);
    EXPECT_EQ(0u, seam_last_dialog()->shown);
}

}  // namespace
