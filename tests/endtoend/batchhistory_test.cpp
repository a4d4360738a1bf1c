// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridgetesting.h"
#include "windowtesting.h"

#include "gui/tablehistory.h"

#include <QCloseEvent>

namespace {

using tarvik::test::KardoSim;
using Choice = MessageBoxes::SaveChoice;

/// The window against a kardo-sim, with a log of `rows` valid contacts read and checked.
class BatchHistoryTest : public WindowTest {
protected:
    // The address has to be in the environment before openWindow() is called, so the tests open
    // the window themselves after this has run.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_NE(sim.port(), 0) << sim.output();
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    }

    // Produces the calls DL0ABC, DL1ABC and so on. The window is made active because Qt delivers
    // window shortcuts, such as those for undo, only in the active window.
    void openCheckedLog(int rows)
    {
        openWindow();
        std::vector<std::vector<adiftest::Field>> contacts;
        for (int r = 0; r < rows; ++r)
            contacts.push_back(contactFields("DL" + std::to_string(r) + "ABC"));
        importLog(adifFile(contacts));
        frame->toggleDetails(true);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        click(frame->importPane(), "checkLog");
    }

    // Text and state are joined per cell, so a comparison notices a changed colour even where the
    // text stayed the same.
    QStringList dump() const
    {
        QStringList cells;
        const LogTable &table = frame->table();
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.columnCount(); ++c)
                cells << QString::fromUtf8(table.text(r, c)) + "/" + QString::number(int(table.state(r, c)));
        return cells;
    }

    // sendEvent() returns after the window has handled the event, so the accepted flag already
    // carries its decision. The save question is answered from recordedBoxes.saveAnswer, which
    // must be set beforehand.
    bool closeFromTheDesktop()
    {
        QCloseEvent event;
        QApplication::sendEvent(frame.get(), &event);
        return event.isAccepted();
    }

    KardoSim sim;
};

TEST_F(BatchHistoryTest, theUploadsMarksAreOneStepToUndoAndRedoAndAskToBeSaved)
{
    openCheckedLog(3);
    const QStringList checked = dump();
    click(frame->importPane(), "sendLog");
    // The closing box marks the end of the batch; a dump taken earlier could miss marks still to
    // come.
    ASSERT_TRUE(waitForBox("Suceeded"));
    ASSERT_EQ(cell(3, "STATUS"), "OK");
    const QStringList sent = dump();
    EXPECT_EQ(frame->command(Command::Undo)->text(), "Undo Send Log");

    QWidget *grid = frame->logView()->grid();
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dump(), checked) << "every row's mark and colour goes in one step";
    // Finding the check as the next step proves that the upload left a single entry, not one per
    // row.
    EXPECT_EQ(frame->command(Command::Undo)->text(), "Undo Check Log");
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dump(), sent);

    // The redo has put the upload's marks back, so there is something unsaved to ask about.
    recordedBoxes.saveAnswer = Choice::Cancel;
    EXPECT_FALSE(closeFromTheDesktop());
    EXPECT_EQ(recordedBoxes.questions, std::vector<QString>{"Tarvik|Save the log before closing?"});
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(BatchHistoryTest, closingDuringTheUploadAsksFirstAndThenStopsIt)
{
    openCheckedLog(12);
    int reached = 0;
    QObject::connect(frame->serviceLink(), &ServiceLink::batchProgress, frame.get(), [&](int row, int) { reached = row; });
    click(frame->importPane(), "sendLog");
    // With 12 rows, having reached row 2 leaves plenty of upload for both attempts to close.
    ASSERT_TRUE(waitUntil([&] { return reached >= 2; }));

    // Cancel: the upload goes on.
    recordedBoxes.saveAnswer = Choice::Cancel;
    EXPECT_FALSE(closeFromTheDesktop());
    ASSERT_EQ(recordedBoxes.questions.size(), 1u);
    // Progress beyond this remembered row can only come from an upload that survived the cancelled
    // close.
    const int whenAsked = reached;
    ASSERT_TRUE(waitUntil([&] { return reached > whenAsked; }));
    EXPECT_FALSE(frame->serviceLink()->isClosed());

    // Discard: the window closes and the upload stops with it.
    recordedBoxes.saveAnswer = Choice::Discard;
    EXPECT_TRUE(closeFromTheDesktop());
    EXPECT_EQ(recordedBoxes.questions.size(), 2u);
    EXPECT_TRUE(frame->serviceLink()->isClosed());
    // Unloading waits for the worker, so the bridge may be examined only after this.
    EXPECT_TRUE(waitForLibraryIdle(TELVANE_PATH));
    EXPECT_FALSE(frame->serviceLink()->bridge().isLoaded()) << "the library is unloaded once its worker has ended";
    // Twelve served calls would mean that the whole log had gone out despite the close.
    EXPECT_LT(served(sim, "ImportLog").size(), 12);
}

} // namespace
