// SPDX-License-Identifier: GPL-3.0-or-later
// Runs from a folder without libTelvane.so, as a program installed without its library.
#include "windowtesting.h"

namespace {

// Makes two validations, a log check and a batch send through the window where the library cannot
// be loaded, and expects three identical error boxes, a reason in the status bar, and both the
// row's mark and the full log left empty.
class MissingLibraryTest : public WindowTest {};

TEST_F(MissingLibraryTest, everyRequestSaysTheLibraryCannotBeLoaded)
{
    openWindow();
    typeDemoAccount();
    click(frame->validatePane(), "validate");
    click(frame->validatePane(), "validate");
    importLog(adifFile({contactFields("DL1ABC")}));
    click(frame->importPane(), "checkLog");
    click(frame->importPane(), "sendLog");
    ASSERT_TRUE(waitForBox("ERROR", 3));

    for (const Box &box : boxes) {
        EXPECT_EQ(box.text, "Cannot load the libTelvane.so");
        EXPECT_EQ(box.icon, MessageIcon::Stop);
    }
    EXPECT_EQ(statusText(), "Row 1: not sent, libTelvane.so could not be loaded");
    EXPECT_EQ(cell(1, "STATUS"), "");
    EXPECT_EQ(fullText(), "");
}

} // namespace
