// Without a display the user-interface library shows nothing and returns at
// once: the kernel falls back and its error and fatal paths still log.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/seam.h"
#include "platform/ui.h"
#include "support/kernel.h"

namespace {

int fill_none(void *, PlatAddRow, int) { return 1; }

class NoDisplay : public vxtest::KernelTest {};

TEST_F(NoDisplay, NothingIsShownAndTheErrorsAreLogged) {
    auto body = [this] {
        unsetenv("DISPLAY");
        seam_ui_library(VXTEST_UI_LIBRARY);
        const PlatErrorDialog dialog = {"Caption",    "Text",      "&OK",
                                        "&Details>>", "&Show all", fill_none};
        EXPECT_EQ(0, plat_error_dialog(&dialog));
        EXPECT_EQ(0, plat_message_box("Text", "Caption", PLAT_MB_OK));
        // It was the display that was missing, not the library.
        void *loaded = dlopen(VXTEST_UI_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(nullptr, loaded);
        if (loaded) dlclose(loaded);

        ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nLogErrors=1\n"));
        VXErrorUiSet(1);
        VXErrorRaise(-1013, "C", VXERR_ORIGIN);
        EXPECT_EQ(0, VXErrorDialog("Text", 1));
        VXShutdown(-1013);
        EXPECT_EQ(
            "> File write failure (C)\r\nTEST: Application error -- > File write failure (C)\r\n",
            log());

        ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
        VXErrorUiSet(1);
        EXPECT_EXIT(VXFatal("FATAL ERROR"), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ("TEST: FATAL ERROR\r\n", log());
    };
    EXPECT_IN_NEW_PROCESS(body);
}

}  // namespace
