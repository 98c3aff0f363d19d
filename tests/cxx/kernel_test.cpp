// The C++ layer's kernel object, error category, errors and log.
#include "support/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vxrt.hpp"

namespace {

// Checks the C++ layer's kernel object, which ties start-up and shutdown to an object's lifetime,
// and the errors, messages and log around it. The start count in the kernel's state is the
// measure: it rises with a start and must be back at 0 once the objects are gone. Inner blocks
// mark where destructors run, and what a shutdown writes is checked after them. The two ini files
// differ in their language setting, which some cases depend on.
class CxxKernel : public vxtest::KernelTest {
protected:
    void SetUp() override {
        dir.write("test.ini", "[TEST]\nLogFile=test\nLanguage=49\n");
        dir.write("plain.ini", "[TEST]\nLogFile=test\n");
    }
};

TEST_F(CxxKernel, StartsAndShutsDownWithTheObject) {
    {
        vx::Kernel kernel("test", "1.0", 0, "test.ini");
        EXPECT_EQ(1, vx::Kernel::state().start_count);
        EXPECT_STREQ("TEST", vx::Kernel::state().program);
        // A second start with the kernel running just raises the count. The objects are destroyed
        // in reverse order and each gives one start back.
        vx::Kernel nested("test", "1.0");
        EXPECT_EQ(2, vx::Kernel::state().start_count);
    }
    EXPECT_EQ(0, VXStartupState()->start_count);
}

TEST_F(CxxKernel, AFailedStartUpIsShutDownAndThrown) {
    try {
        // No destructor runs for an object whose constructor throws, so the start must be undone
        // before the throw, or the count would stay at 1.
        vx::Kernel kernel("test", "1.0", 0, "missing.ini");
        ADD_FAILURE() << "started";
    } catch (const vx::Error &e) {
        EXPECT_EQ(e.code(), VXERR_INI_NOT_FOUND);
        EXPECT_EQ("missing.ini", e.detail());
    }
    EXPECT_EQ(0, VXStartupState()->start_count);
}

TEST_F(CxxKernel, AStartUpWithAResultStaysStartedForTheHostToDecide) {
    std::error_code ec;
    {
        vx::Kernel kernel = vx::Kernel::start(ec, "test", "1.0", 0, "missing.ini");
        EXPECT_EQ(ec, VXERR_INI_NOT_FOUND);
        EXPECT_EQ(&vx::category(), &ec.category());
        EXPECT_TRUE(kernel.active());
        EXPECT_EQ(1, VXStartupState()->start_count);
    }
    EXPECT_EQ(0, VXStartupState()->start_count);
    // ec still holds the error of the first start, so this also shows that a success clears it.
    vx::Kernel ok = vx::Kernel::start(ec, "test", "1.0", 0, "test.ini");
    EXPECT_FALSE(ec);
}

TEST_F(CxxKernel, AMovedKernelShutsDownOnce) {
    vx::Kernel first("test", "1.0", 0, "test.ini");
    {
        vx::Kernel second(std::move(first));
        EXPECT_FALSE(first.active());
        EXPECT_EQ(1, VXStartupState()->start_count);
    }
    // second is gone and first still exists. When first is destroyed at the end of the case, it
    // must not shut down again.
    EXPECT_EQ(0, VXStartupState()->start_count);
}

TEST_F(CxxKernel, TheLastCodeGoesToTheShutdown) {
    {
        vx::Kernel kernel("test", "1.0", 0, "plain.ini");
        kernel.set_code(VXERR_FILE_NOT_FOUND);
    }
    // Read after the block because the code goes to the log when the destructor shuts the kernel
    // down.
    EXPECT_NE(std::string::npos, log().find("TEST: Application error -- File not found")) << log();
}

TEST_F(CxxKernel, MessagesAreInTheCurrentLanguageAsUtf8) {
    // Before a start the text is English. Language=49 in test.ini turns it to German, and a
    // language passed to error_text, 33 for French, goes before the one in force.
    EXPECT_EQ("File not found", vx::make_error_code(VXERR_FILE_NOT_FOUND).message());
    vx::Kernel kernel("test", "1.0", 0, "test.ini");
    std::error_code ec = VXERR_OUT_OF_MEMORY;
    EXPECT_EQ("vxrt", std::string(ec.category().name()));
    EXPECT_EQ("Nicht gen\xC3\xBCgend Arbeitsspeicher", ec.message());
    EXPECT_EQ("Fichier introuvable", vx::error_text(VXERR_FILE_NOT_FOUND, 33));
}

TEST_F(CxxKernel, AnErrorCarriesItsCodeAndDetail) {
    vx::Error with(VXERR_FILE_NOT_FOUND, "C:\\data\\x.ini");
    EXPECT_EQ(with.code(), VXERR_FILE_NOT_FOUND);
    EXPECT_EQ("C:\\data\\x.ini", with.detail());
    EXPECT_STREQ("C:\\data\\x.ini: File not found", with.what());
    vx::Error without(VXERR_INVALID_DRIVE);
    EXPECT_EQ("", without.detail());
    EXPECT_NE(std::string::npos, std::string(without.what()).find("Invalid drive"));
    EXPECT_THROW(vx::check(VXERR_FILE_READ), vx::Error);
    EXPECT_NO_THROW(vx::check(0));
    EXPECT_NO_THROW(vx::check(12));  // a length, not a failure
}

TEST_F(CxxKernel, RaisesInAnotherLanguage) {
    vx::Kernel kernel("test", "1.0", 0, "plain.ini");
    // raise() returns the code it was given, so a caller can return it in the same statement. The
    // chain keeps the text in German, although plain.ini sets no language.
    EXPECT_EQ(VXERR_FILE_EXISTS,
              vx::raise(VXERR_FILE_EXISTS, "Gr\303\274\303\237e.dat", VXERR_ORIGIN, 49));
    ASSERT_EQ(1u, vx::error_chain().size());
    EXPECT_EQ("> Datei ist bereits vorhanden (Gr\303\274\303\237e.dat)", vx::error_chain()[0]);
}

TEST_F(CxxKernel, LogsFormattedLinesInKernelText) {
    {
        vx::Kernel kernel("test", "1.0", 0, "plain.ini");
        vx::log("{} files in {}", 3, "Gr\303\274\303\237e");
        // Without arguments the text is not formatted, so its braces reach the log unchanged.
        vx::log("as it is: {}");
        EXPECT_THROW(vx::log("\xE6\x97\xA5"), vx::Error);
    }
    // The refused text has left no line. The literal is split before "e", which would otherwise
    // join the hex escape.
    EXPECT_EQ(
        "3 files in Gr\xFC\xDF"
        "e\r\nas it is: {}\r\n",
        log());
}

}  // namespace
