// Showing errors to the user: the switch, the error dialog's texts and list,
// the message box that stands in when the dialog shows nothing, and the fatal
// path.  The test seam answers in place of the user.
#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "platform/seam.h"
#include "platform/ui.h"
#include "support/kernel.h"

namespace {

using vxtest::KernelTest;

// The fallback box's style is compared with this value as a whole, so an added or dropped flag
// fails the case.
const uint32_t kErrorBox = PLAT_MB_TASKMODAL | PLAT_MB_ICONWARNING;

// Each case arms the seam's answer before the call that may show something, then reads back what
// the seam noted of that dialog or box.
class ErrorUi : public KernelTest {
protected:
    // Starts the kernel as "TEST 1.0" with the user interface on.
    void start_with_ui(const std::string &ini = "[TEST]\nLogFile=test.log\n") {
        ASSERT_EQ(0, start(ini));
        // The switch has to follow the start, because a start leaves it off.
        VXErrorUiSet(1);
    }
    // A chain of three records behind an older origin.
    void raise_two_chains() {
        // VXERR_ORIGIN begins a new chain and 0 joins the current one, so A stands alone while B,
        // C and D form the newest chain.
        VXErrorRaise(-1010, "A", VXERR_ORIGIN);
        VXErrorRaise(-1012, "B", VXERR_ORIGIN);
        VXErrorRaise(-1013, "C", 0);
        VXErrorRaise(-1014, "D", 0);
    }
};

TEST_F(ErrorUi, SwitchIsOffAtEveryStartAndShowsNothingWhileOff) {
    ASSERT_EQ(0, start(""));
    EXPECT_EQ(0u, vx_ui_available);
    VXErrorUiSet(1);
    EXPECT_EQ(1u, vx_ui_available);
    // The switch is still on here, so the zero after the next start shows that the setting does
    // not outlive a restart.
    VXShutdown(0);
    ASSERT_EQ(0, start(""));
    EXPECT_EQ(0u, vx_ui_available);

    // With an answer armed and an error recorded, only the switch is left to hold the dialog back.
    seam_answer_dialog(1);
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorShow("Text", -1010);
    VXAppError("Application error", -1010);
    EXPECT_EQ(0u, seam_last_dialog()->shown);
    EXPECT_EQ(0u, seam_last_message_box()->shown);
}

TEST_F(ErrorUi, ShowGivesTheDialogItsTextsAndTheNewestChain) {
    start_with_ui();
    raise_two_chains();
    seam_answer_dialog(1);
    // The text after the dashes follows the code passed in, -1013, and not the newest record,
    // which is D with -1014.
    VXErrorShow("Could not save", -1013);
    const SeamDialog *d = seam_last_dialog();
    ASSERT_EQ(1u, d->shown);
    EXPECT_STREQ("TEST 1.0", d->caption);
    EXPECT_STREQ("Could not save -- File write failure", d->text);
    EXPECT_STREQ("&OK", d->ok);
    EXPECT_STREQ("&Details>>", d->details);
    EXPECT_STREQ("&Show all errors", d->show_all);
    // Records run from newest to oldest; ">>" marks one that joined a chain and ">" the origin
    // that began it.
    EXPECT_STREQ(
        ">> Could not delete file (D)\n>> File write failure (C)\n> File read failure (B)\n",
        d->chain);
    EXPECT_STREQ(
        ">> Could not delete file (D)\n>> File write failure (C)\n> File read failure (B)\n"
        "> File not found (A)\n",
        d->all);
    // A is missing from the chain but present in the full list, so the two texts differ and only
    // the second counts as everything.
    EXPECT_EQ(0, d->chain_is_all);
    EXPECT_EQ(1, d->all_is_all);
    // The dialog was shown: no message box.
    EXPECT_EQ(0u, seam_last_message_box()->shown);
}

TEST_F(ErrorUi, TextsComeFromTheLanguagesList) {
    start_with_ui("[TEST]\nLanguage=49\n");
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    seam_answer_dialog(1);
    VXErrorShow("Text", -1010);
    EXPECT_STREQ("&OK", seam_last_dialog()->ok);
    EXPECT_STREQ("&Details>>", seam_last_dialog()->details);
    // This is the one label of the three that differs from the English set, so it alone proves
    // that the language was applied.
    EXPECT_STREQ("&Alle Fehler anzeigen", seam_last_dialog()->show_all);
}

TEST_F(ErrorUi, ChainThatIsTheWholeLogSaysSo) {
    start_with_ui();
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorRaise(-1012, "B", 0);
    seam_answer_dialog(1);
    VXErrorShow("Text", -1012);
    EXPECT_STREQ(">> File read failure (B)\n> File not found (A)\n", seam_last_dialog()->chain);
    EXPECT_EQ(1, seam_last_dialog()->chain_is_all);
}

// Details are offered for negative codes, and only when errors are recorded.
struct DetailsCase {
    int32_t code;
    // Whether an error is raised before the dialog is asked for.
    bool recorded;
    const char *text;
    bool details;
};

// The first two rows differ only in the record, the last two have a record but no negative code.
// Code 0 adds nothing to the text, and 5 is shown as a bare number.
const DetailsCase details_cases[] = {
    {-1013, true, "Text -- File write failure", true},
    {-1013, false, "Text -- File write failure", false},
    {0, true, "Text", false},
    {5, true, "Text -- Error 5", false},
};

TEST_F(ErrorUi, DetailsOnlyForNegativeCodesWithRecords) {
    for (const DetailsCase &c : details_cases) {
        SCOPED_TRACE(c.code);
        start_with_ui();
        // The recorded code is -1010 while the first row shows -1013: any record is enough for
        // details, it need not match the code shown.
        if (c.recorded) VXErrorRaise(-1010, "A", VXERR_ORIGIN);
        seam_answer_dialog(1);
        VXErrorShow("Text", c.code);
        EXPECT_STREQ(c.text, seam_last_dialog()->text);
        EXPECT_STREQ(c.details ? "&Details>>" : "", seam_last_dialog()->details);
        seam_answer_dialog(-1);
        // Each row gets a kernel of its own; otherwise the first row's record would still be there
        // when the second row expects none.
        VXShutdown(0);
    }
}

TEST_F(ErrorUi, MessageBoxWhenTheDialogShowsNothing) {
    start_with_ui();
    seam_answer_dialog(0);
    seam_answer_message_box(PLAT_ID_OK);
    VXErrorShow("Could not save", -1013);
    // The seam counts the request even though its answer 0 says that nothing was shown.
    EXPECT_EQ(1u, seam_last_dialog()->shown);
    const SeamMessageBox *box = seam_last_message_box();
    ASSERT_EQ(1u, box->shown);
    EXPECT_STREQ("Could not save -- File write failure", box->text);
    EXPECT_STREQ("TEST 1.0", box->caption);
    EXPECT_EQ(kErrorBox, box->style);
}

TEST_F(ErrorUi, ShutdownWithAnErrorShowsTheReportAndLogsIt) {
    start_with_ui();
    VXErrorRaise(-1013, "C", VXERR_ORIGIN);
    seam_answer_dialog(1);
    VXShutdown(-1013);
    EXPECT_STREQ("Application error -- File write failure", seam_last_dialog()->text);
    EXPECT_STREQ("&Details>>", seam_last_dialog()->details);
    // The raise itself leaves no line, since LogErrors is not set here; the only line comes from
    // the shutdown.
    EXPECT_EQ("TEST: Application error -- > File write failure (C)\r\n", log());
}

TEST_F(ErrorUi, DialogBeforeAnyStartShowsNothing) {
    // Other cases may already have started the kernel in this process, so "before any start" needs
    // a fresh one.
    EXPECT_IN_NEW_PROCESS([] {
        seam_answer_dialog(1);
        EXPECT_EQ(0, VXErrorDialog("Text", 1));
        EXPECT_EQ(0u, seam_last_dialog()->shown);
    });
}

TEST_F(ErrorUi, FatalLogsThenFallsBackToTheMessageBoxAndEnds) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "a death test re-runs the whole case on Windows, which logs to a file of its own";
#endif
    start_with_ui();
    seam_answer_dialog(0);
    seam_answer_message_box(0);
    // The fatal call ends a child process, so what its seam noted is lost to this one; the exit
    // code and the log file are what can be checked.
    EXPECT_EXIT(VXFatal("FATAL ERROR"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("TEST: FATAL ERROR\r\n", log());
}

// Without the user-interface library nothing is shown and nothing waits:
// the error and fatal paths still log.
TEST_F(ErrorUi, WithoutTheLibraryNothingIsShownAndTheLogIsWritten) {
#if defined(_WIN32)
    GTEST_SKIP() << "the user-interface library is the Linux layer's";
#endif
    start_with_ui("[TEST]\nLogFile=test.log\nLogErrors=1\n");
    seam_ui_library("/nonexistent/libvxui.so");
    VXErrorRaise(-1013, "C", VXERR_ORIGIN);
    EXPECT_EQ(0, VXErrorDialog("Text", 1));
    VXShutdown(-1013);
    EXPECT_EQ(1u, seam_last_message_box()->shown);  // the fallback was asked for
    // The first line is written by the raise, because of LogErrors=1, and the second by the
    // shutdown.
    EXPECT_EQ("> File write failure (C)\r\nTEST: Application error -- > File write failure (C)\r\n",
              log());
    // This start goes without LogErrors and begins the log anew, so the fatal line is expected
    // alone.
    start_with_ui();
    EXPECT_EXIT(VXFatal("FATAL ERROR"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("TEST: FATAL ERROR\r\n", log());
}

}  // namespace
