// SPDX-License-Identifier: GPL-3.0-or-later
#include "guitesting.h"
#include "widgets/loggrid.h"
#include "gui/logview.h"
#include "service/servicelink.h"
#include "widgets/responselog.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace guitest;

namespace {

// Reads a file through the view and waits until its table is shown.
bool load(LogView &view, const QString &path)
{
    // The spy is set up before the read starts, and the signal is expected only once the event
    // loop runs again. logLoaded also comes after an unreadable or empty file, so true means that
    // the read has ended, not that it found contacts.
    QSignalSpy loaded(&view, &LogView::logLoaded);
    view.openLog(path);
    return loaded.wait(10000);
}

// Lists the menu's own entries in order, with a dash for each separator.
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Needs the exact text and gives null when no entry has it, which callers use to choose between
// clicking and closing.
QAction *item(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Runs `open`, which is to show a context menu, and returns the texts of
// every menu shown meanwhile; each is answered by clicking its item `choose`
// (or closed when there is none).
QStringList menusShownBy(const std::function<void()> &open, const QString &choose)
{
    QStringList shown;
    // While a menu runs its own event loop, open() does not return, so the menu has to be handled
    // from a timer that goes on firing inside that loop. The timer is local, so the references its
    // handler captures end together with it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A popup that is not on screen yet has no usable layout to click on; a later tick looks
        // again.
        if (!menu || !menu->isVisible())
            return;
        shown << texts(menu).join(QLatin1Char('|'));
        // The click goes to the middle of the entry, as a user's would. A menu without the entry
        // is closed instead, because open() would otherwise wait for it for ever.
        if (QAction *action = item(menu, choose))
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        else
            menu->close();
    });
    poll.start(5);
    open();
    // Lets events still in the queue be handled before the result is returned.
    QCoreApplication::processEvents();
    return shown;
}

// A log view over a table of its own, showing what the settings hold, as the
// main window makes it.
struct OwnTable {
    LogTable ownTable;
};
// The table comes from a base class listed before LogView because bases are built in that order
// and destroyed in reverse. As a member of TableView it would be built only after the LogView that
// is given it, and destroyed before it.
class TableView : private OwnTable, public LogView {
public:
    // The settings are read once, here, so a test has to write and close its store before it
    // creates the view.
    TableView() : LogView(ownTable) { readSettings(SettingsStore::openExisting()); }
};

// The service link the main window sends the batch with, reading the login
// from the same settings.
struct Uploader {
    Uploader() { link.readSettings(SettingsStore::openExisting()); }
    QString callsign() { return QString::fromStdString(link.sender().loginCallsign()); }
    QString password() { return QString::fromStdString(link.sender().loginPassword()); }
    LogTable table;
    RecordingMessageSink messages;
    // Last of the members, since it is constructed with the table and the message sink above it.
    ServiceLink link{table, messages, {}};
};

} // namespace

// Each test begins with its own TemporaryLocations, so settings and logs do not carry over. Two
// ways of counting rows meet throughout: table row 0 holds the field names and contacts start at
// table row 1, while the model counts contacts from 0. Model row 1 is therefore table row 2, and a
// log of two contacts has a row count of 3 in the table.
class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheFullLogAndSwitchesToTheEmptyTable()
    {
        TemporaryLocations settings;
        TableView view;
        view.resize(600, 400);
        view.show();
        QVERIFY(!view.isTableShown());
        QVERIFY(view.fullLog()->isVisible());

        view.showTable(true);
        QVERIFY(view.isTableShown());
        QVERIFY(view.grid()->isVisible());
        QVERIFY(!view.fullLog()->isVisible());
        QCOMPARE(view.grid()->model()->columnCount(), 15);
        // The model's count leaves out the row of field names, so the empty table offers 25 rows
        // for contacts.
        QCOMPARE(view.grid()->model()->rowCount(), 25);
        QCOMPARE(view.grid()->rowHeight(0), 18);
        QCOMPARE(view.grid()->horizontalHeader()->height(), 18);

        // The shown child always covers the whole view, before and after a resize.
        view.resize(700, 500);
        // Retried, because the new size may reach the child only through the event loop.
        QTRY_COMPARE(view.grid()->size(), view.contentsRect().size());
        view.showTable(false);
        QVERIFY(view.fullLog()->isVisible());
        QCOMPARE(view.fullLog()->size(), view.contentsRect().size());
    }

    void emptyStoreGivesTheBuiltInLook()
    {
        TemporaryLocations settings;
        TableView view;
        QCOMPARE(view.model()->colors(), GridColors{});
        QCOMPARE(view.fullLog()->backgroundColor(), QColor(230, 240, 230));
        QCOMPARE(view.fullLog()->textColor(), QColor(0, 0, 100));
        // Counted in twentieths of a point, so this is 9 points. The next test shows the same
        // scale: a height of 216 goes with a font of 10.8 points.
        QCOMPARE(view.fullLog()->characterHeight(), 180);
        QCOMPARE(view.fullLog()->faceName(), QStringLiteral("Courier New"));
        QCOMPARE(view.grid()->palette().color(QPalette::Highlight), QColor(255, 128, 0));
        QVERIFY(Uploader().callsign().isEmpty());
    }

    void storedSettingsAreAppliedAndDeletedOnesFallBackExceptTheFont()
    {
        TemporaryLocations settings;
        {
            // The inner block ends the store's life before the view and the link open it again;
            // close() is checked so that a failed write shows here and not as a wrong colour
            // later.
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeColor(Setting::GridValid.name, rgb(0, 255, 0));
            store.writeColor(Setting::RowSelectedColor.name, rgb(10, 20, 30));
            store.writeColor(Setting::FullWindow.name, rgb(1, 2, 3));
            store.writeNumber(Setting::DefaultFontSize.name, -12);
            store.writeText(Setting::DefaultFontFace.name, QStringLiteral("DejaVu Sans Mono"));
            store.writeText(Setting::Callsign.name, QStringLiteral("DL1ABC"));
            store.writePassword(QStringLiteral("secret"));
            QVERIFY(store.close());
        }
        TableView view;
        Uploader uploader;
        QCOMPARE(view.model()->colors().valid, QColor(0, 255, 0));
        QCOMPARE(view.grid()->palette().color(QPalette::Highlight), QColor(10, 20, 30));
        QCOMPARE(view.fullLog()->backgroundColor(), QColor(1, 2, 3));
        QCOMPARE(view.fullLog()->characterHeight(), 216);
        QCOMPARE(view.fullLog()->font().pointSizeF(), 10.8);
        QCOMPARE(uploader.callsign(), QStringLiteral("DL1ABC"));
        QCOMPARE(uploader.password(), QStringLiteral("secret"));

        // With the file gone, reading again finds no stored values. Colours and login return to
        // their defaults, so a view in use must not simply keep what it had.
        QVERIFY(QFile::remove(SettingsStore::filePath()));
        view.readSettings(SettingsStore::openExisting());
        uploader.link.reloadSettings(SettingsStore::openExisting());
        QCOMPARE(view.model()->colors(), GridColors{});
        QVERIFY(uploader.callsign().isEmpty());
        QVERIFY(uploader.password().isEmpty());
        // The exception: the font stays as last read, 216 and not the built-in 180, and the face
        // stays with it.
        QCOMPARE(view.fullLog()->characterHeight(), 216);
        QCOMPARE(view.fullLog()->faceName(), QStringLiteral("DejaVu Sans Mono"));
    }

    void callsignLongerThanFourteenCharactersIsNotTaken()
    {
        TemporaryLocations settings;
        {
            SettingsStore store = SettingsStore::openOrCreate();
            // Fifteen letters, one more than is accepted. The whole value is dropped and not cut
            // to fourteen, so the callsign ends up empty.
            store.writeText(Setting::Callsign.name, QStringLiteral("ABCDEFGHIJKLMNO"));
        }
        QVERIFY(Uploader().callsign().isEmpty());
    }

    void readingALogFillsTheTableOffTheInterfaceThread()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        // Text up to the end-of-header tag is no contact and must not add a row.
        QVERIFY(writeFile(path, "header <EOH>\r\n" + contact("DL1ABC") + contact("N0CALL")));
        TableView view;
        QSignalSpy loading(&view, &LogView::loadingChanged);
        QVERIFY(load(view, path));
        // One change to true when the read starts and one to false when it ends.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(loading.at(0).at(0).toBool(), true);
        QCOMPARE(loading.at(1).at(0).toBool(), false);
        QVERIFY(!view.isLoading());
        QVERIFY(view.table().isLogOpen());
        QCOMPARE(view.table().rowCount(), 3);
        // Model row 1 is the second contact.
        QCOMPARE(view.model()->index(1, 0).data().toString(), QStringLiteral("N0CALL"));
        QVERIFY(boxes.boxes.empty());
        // Reading does not switch to the table.
        QVERIFY(!view.isTableShown());
    }

    void aLargeLogShowsItsFirstRecordsWhileTheRestIsRead()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        QByteArray text = "header <EOH>\r\n";
        // Adds contacts numbered from 100000 until the text is at least 1000 bytes past the size
        // up to which a log is shown in one go. How many that takes depends on the length of a
        // contact, so they are counted afterwards.
        for (int r = 0; text.size() < LogView::FirstRecordsFileSize + 1000; ++r)
            text += QByteArray::fromStdString(contact("DL" + std::to_string(100000 + r)));
        const int records = int(text.count("<EOR>"));
        const QString path = settings.path("large.adi");
        QVERIFY(writeFile(path, text.toStdString()));
        TableView view;
        view.showTable(true);
        // What a user would see at the moment the model is reset.
        struct Shown {
            int rows;
            bool loading;
            QString call;
        };
        std::vector<Shown> shown;
        // The state is copied inside the signal, because after the load only the final rows and a
        // finished read could be seen.
        connect(view.model(), &QAbstractItemModel::modelReset, &view, [&] {
            shown.push_back({view.model()->rowCount(), view.isLoading(), view.model()->index(999, 0).data().toString()});
        });
        QVERIFY(load(view, path));
        // Two resets: the first shows just the leading records while the read goes on, the second
        // shows the complete log.
        QCOMPARE(shown.size(), std::size_t{2});
        QCOMPARE(shown[0].rows, int(LogView::FirstRecordsShown));
        QVERIFY(shown[0].loading);
        // Row 999 is the thousandth contact, and as the numbers start at 100000 it is DL100999.
        // Finding the same call after the second reset shows that the early rows did not move.
        QCOMPARE(shown[0].call, QStringLiteral("DL100999"));
        QCOMPARE(shown[1].rows, records);
        QVERIFY(!shown[1].loading);
        QCOMPARE(shown[1].call, QStringLiteral("DL100999"));
        // The last contact has the number 100000 + records - 1, so no record was lost or doubled
        // where the two stages meet.
        QCOMPARE(view.model()->index(records - 1, 0).data().toString(),
                 QString::fromStdString("DL" + std::to_string(100000 + records - 1)));
        QVERIFY(boxes.boxes.empty());

        // A small log is shown once, whole.
        shown.clear();
        const QString small = settings.path("small.adi");
        QVERIFY(writeFile(small, contact("N0CALL")));
        QVERIFY(load(view, small));
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].rows, 1);
    }

    void secondReadReplacesAddedColumnsAndColours()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC")));
        TableView view;
        QVERIFY(load(view, path));
        // The new column and the row's colour belong to the table and not to the file, so reading
        // the same file again has to remove both.
        view.table().appendColumn("STATUS");
        view.table().setRowState(1, CellState::Succeeded);
        QVERIFY(load(view, path));
        // -1 means that there is no column of that name.
        QCOMPARE(view.table().findColumn("STATUS"), -1);
        // The colour of a cell that has not been checked.
        QCOMPARE(view.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
    }

    void logWithoutEntriesSaysSoAfterTheRead()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString good = settings.path("good.adi");
        const QString empty = settings.path("empty.adi");
        QVERIFY(writeFile(good, contact("DL1ABC")));
        QVERIFY(writeFile(empty, "no tags here\r\n"));
        TableView view;
        // A good log comes first, so that the table is marked open and the empty read has
        // something to take back.
        QVERIFY(load(view, good));
        QVERIFY(load(view, empty));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("No valid entries found"));
        QVERIFY(!view.table().isLogOpen());
        // Only the row of field names is left.
        QCOMPARE(view.table().rowCount(), 1);
    }

    // Differs from a log without entries: a file that cannot be read leaves the log that is
    // already open marked as open, and the message carries the stop icon.
    void unreadableFileKeepsTheLogOpenFlag()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString good = settings.path("good.adi");
        QVERIFY(writeFile(good, contact("DL1ABC")));
        TableView view;
        QVERIFY(load(view, good));
        QVERIFY(load(view, settings.path("missing.adi")));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].icon, MessageIcon::Stop);
        QVERIFY(view.table().isLogOpen());
    }

    void checkingColoursTheCellsAndReportsMissingColumns()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        TableView view;
        // Without an open log the check stops at a message and colours nothing.
        view.checkLog();
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Please open ADIF log first."));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));

        const QString path = settings.path("log.adi");
        // The second contact differs from the first in its band and its report, so one column can
        // show both colours.
        QVERIFY(writeFile(path, contact("DL1ABC") + contact("DL2XYZ", "21M", "5")));
        QVERIFY(load(view, path));
        view.checkLog();
        // Still the one box from before the log was opened: faulty values are reported by colour,
        // not by a message.
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        const QColor valid(100, 255, 100), invalid(255, 0, 0);
        const int band = view.table().findColumn("BAND");
        const int rst = view.table().findColumn("RST_SENT");
        QCOMPARE(view.model()->index(0, band).data(Qt::BackgroundRole).value<QColor>(), valid);
        QCOMPARE(view.model()->index(1, band).data(Qt::BackgroundRole).value<QColor>(), invalid);
        QCOMPARE(view.model()->index(1, rst).data(Qt::BackgroundRole).value<QColor>(), invalid);
    }

    // Grid row 4 is table row 5, as the table counts the names row. The link works both ways:
    // clearing the selection in the table also removes it from the grid.
    void userSelectionReachesTheTableAndTheCoreCanClearIt()
    {
        TemporaryLocations settings;
        TableView view;
        view.showTable(true);
        view.grid()->selectRow(4);
        QCOMPARE(view.table().selection().firstRow, 5);
        QCOMPARE(view.table().selection().lastRow, 5);
        view.table().clearSelection();
        QVERIFY(!view.grid()->selectionModel()->hasSelection());
    }

    void autoSizeWidensAColumnForALongTextFarDown()
    {
        TemporaryLocations settings;
        TableView view;
        LogTable &table = view.table();
        // The names row and 5000 contacts; the long text sits in the very last one, so a fit that
        // looked only at the first rows would miss it.
        table.setRowCount(5001);
        table.setText(0, 0, "C");
        table.setText(5000, 0, std::string(80, 'W'));
        view.grid()->autoSizeColumns();
        const int wide = view.grid()->columnWidth(0);
        // Wider than the bare text, since a cell needs some room around it.
        QVERIFY2(wide > QFontMetrics(view.grid()->font()).horizontalAdvance(QString(80, QLatin1Char('W'))),
                 qPrintable(QString::number(wide)));
        // The neighbouring column must not grow along with the long one.
        QVERIFY(view.grid()->columnWidth(1) < wide / 4);
    }

    void autoSizeOfALargeTableFitsTheTextsInViewAndTheLongestOfItsSample()
    {
        // Far more rows than auto-size looks at: the texts in view are fitted
        // wherever the user has scrolled, and a long text at the top is found
        // while the rows in view are elsewhere.
        TemporaryLocations settings;
        TableView view;
        LogTable &table = view.table();
        table.setRowCount(100001);
        // Column 0 has its long text in view, column 1 has its own at the top and out of view, and
        // column 2 stays empty as the narrow one to compare with.
        table.setColumnCount(3);
        table.setLogOpen(true);
        constexpr int shownRow = 50000;
        table.setText(shownRow, 0, std::string(80, 'W'));
        table.setText(1, 1, std::string(60, 'W'));
        view.resize(700, 300);
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LogGrid *grid = view.grid();
        // The scroll bar moves by rows, so this puts model row 49994 at the top. The long text,
        // table row 50000 and model row 49999, is then five rows below it.
        grid->verticalScrollBar()->setValue(shownRow - 6);
        const QModelIndex cell = view.model()->index(shownRow - 1, 2);
        QTRY_VERIFY(grid->viewport()->rect().contains(grid->visualRect(cell)));
        // Makes a cell within the view the current one. The menu key acts on the current cell, so
        // the menu opens without the grid having to scroll elsewhere.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QCOMPARE(grid->currentIndex(), cell);

        const QStringList menus = menusShownBy([&] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); },
                                               QStringLiteral("Autosize Columns"));
        QCOMPARE(menus.size(), 1);
        const QFontMetrics metrics(grid->font());
        QVERIFY2(grid->columnWidth(0) > metrics.horizontalAdvance(QString(80, QLatin1Char('W'))),
                 qPrintable(QString::number(grid->columnWidth(0))));
        QVERIFY2(grid->columnWidth(1) > metrics.horizontalAdvance(QString(60, QLatin1Char('W'))),
                 qPrintable(QString::number(grid->columnWidth(1))));
        // Without a long text the column stays narrower than ten wide letters, so the fit is made
        // for each column on its own.
        QVERIFY(grid->columnWidth(2) < metrics.horizontalAdvance(QString(10, QLatin1Char('W'))));
    }

    void autoSizeToWidthFillsTheGrid()
    {
        TemporaryLocations settings;
        TableView view;
        view.resize(900, 300);
        view.showTable(true);
        view.show();
        view.table().setColumnCount(3);
        view.grid()->autoSizeColumns(true);
        // The widths have to add up to the viewport exactly: a pixel lost in dividing the space
        // among three columns would leave a gap at the right edge, and one too many would overrun
        // it.
        int total = 0;
        for (int column = 0; column < 3; ++column)
            total += view.grid()->columnWidth(column);
        QCOMPARE(total, view.grid()->viewport()->width());
    }

    void rightClickMenusFollowTheClickedCell()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC") + contact("DL2XYZ")));
        TableView view;
        QVERIFY(load(view, path));

        // contextMenu() counts rows as the table does, so row 0 asks for the menu of the field
        // names. The caller owns the menu it gets.
        std::unique_ptr<QMenu> header(view.contextMenu(0, 0));
        QVERIFY(header);
        const QStringList onHeader = texts(header.get());
        for (const char *field : {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT"})
            QVERIFY2(onHeader.contains(QLatin1String(field)), field);
        QVERIFY(!onHeader.contains(QStringLiteral("Delete Row")));
        QVERIFY(!item(header.get(), QStringLiteral("Delete Column"))->icon().isNull());
        QVERIFY(!item(header.get(), QStringLiteral("Replace In Column"))->icon().isNull());

        std::unique_ptr<QMenu> cell(view.contextMenu(1, 0));
        QVERIFY(texts(cell.get()).contains(QStringLiteral("Delete Row")));
        QVERIFY(!texts(cell.get()).contains(QStringLiteral("QSO_DATE")));
        // The table has the rows 0 to 2, so row 3 is just past the end and gives no menu, as does
        // a column that does not exist.
        QVERIFY(!view.contextMenu(3, 0));
        QVERIFY(!view.contextMenu(1, 99));

        item(cell.get(), QStringLiteral("Duplicate Column"))->trigger();
        // The copy stands directly to the right of the original and includes the field name as
        // well as the contacts.
        QCOMPARE(view.table().text(0, 1), std::string_view("CALL"));
        QCOMPARE(view.table().text(2, 1), std::string_view("DL2XYZ"));
        QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CALL"));
    }

    void theGridHasAThinBorderAroundItsCells()
    {
        TemporaryLocations settings;
        TableView view;
        view.resize(400, 300);
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LogGrid *grid = view.grid();
        QCOMPARE(grid->frameWidth(), 1);
        // The header begins one pixel in from the left and the top, so the frame takes up room of
        // its own and is not drawn over the cells.
        QCOMPARE(grid->horizontalHeader()->mapTo(grid, QPoint(0, 0)), QPoint(1, 1));
        const QImage shown = grid->grab().toImage();
        const QColor line = grid->palette().color(QPalette::WindowText);
        const int right = shown.width() - 1;
        const int bottom = shown.height() - 1;
        // One point on each side, away from the corners: left, right, top and bottom.
        for (const QPoint &edge : {QPoint(0, 100), QPoint(right, 100), QPoint(200, 0), QPoint(200, bottom)})
            QCOMPARE(shown.pixelColor(edge), line);
    }

    void theMenuOfADataCellOpensFromTheMouseAndTheKeyboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("deleted");
        // The current cell is on DL2XYZ, the pointer on DL3QRS.
        QTest::newRow("right click") << "mouse" << "DL3QRS";
        QTest::newRow("Shift+F10") << "shiftF10" << "DL2XYZ";
        QTest::newRow("Menu key") << "menuKey" << "DL2XYZ";
        // This event carries the pointer's position, yet the menu has to be for the current cell,
        // as it comes from the keyboard.
        QTest::newRow("platform's Menu key event at the pointer") << "keyboardEvent" << "DL2XYZ";
    }

    void theMenuOfADataCellOpensFromTheMouseAndTheKeyboard()
    {
        QFETCH(QString, how);
        QFETCH(QString, deleted);
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC") + contact("DL2XYZ") + contact("DL3QRS")));
        TableView view;
        QVERIFY(load(view, path));
        view.resize(700, 300);
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LogGrid *grid = view.grid();
        grid->setFocus();
        grid->setCurrentIndex(view.model()->index(1, 0));
        QWidget *viewport = grid->viewport();
        const QPoint pointer = grid->visualRect(view.model()->index(2, 0)).center();
        // The pointer rests on the third contact while the current cell is on the second, so the
        // contact that disappears tells which of the two the menu was for.
        QCursor::setPos(viewport->mapToGlobal(pointer));

        const auto open = [&] {
            // The click is sent to the native window, because Qt makes a context menu event of a
            // right click only on that path. A click sent straight to the widget would open no
            // menu.
            if (how == QLatin1String("mouse"))
                QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, viewport->mapTo(&view, pointer));
            else if (how == QLatin1String("shiftF10"))
                QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
            else if (how == QLatin1String("menuKey"))
                QTest::keyClick(grid, Qt::Key_Menu);
            else {
                QContextMenuEvent event(QContextMenuEvent::Keyboard, grid->mapFromGlobal(QCursor::pos()), QCursor::pos());
                QApplication::sendEvent(grid, &event);
            }
        };
        const QStringList menus = menusShownBy(open, QStringLiteral("Delete Row"));
        QCOMPARE(menus.size(), 1);
        QVERIFY(menus[0].contains(QStringLiteral("Delete Row")));
        QVERIFY(!menus[0].contains(QStringLiteral("QSO_DATE")));
        // The names row and two of the three contacts: exactly one was deleted.
        QCOMPARE(view.table().rowCount(), 3);
        for (int row = 1; row < 3; ++row)
            QVERIFY(view.table().text(row, 0) != deleted.toStdString());
    }

    void theMenuKeyAfterThePlatformsMenuEventOpensNoSecondMenu()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC")));
        TableView view;
        QVERIFY(load(view, path));
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LogGrid *grid = view.grid();
        grid->setFocus();
        grid->setCurrentIndex(view.model()->index(0, 0));
        // On X11 the Menu key arrives as a context menu event, then as a key
        // press (which reaches the grid when no menu is left open).
        const QStringList menus = menusShownBy([&] {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(grid, &event);
            QTest::keyClick(grid, Qt::Key_Menu);
        }, {});
        QCOMPARE(menus.size(), 1);
        // The key is passed over only directly after the platform's event. Pressed by itself
        // later, it opens the menu again.
        QCOMPARE(menusShownBy([&] { QTest::keyClick(grid, Qt::Key_Menu); }, {}).size(), 1);
    }

    void aRightClickOnTheHeaderOffersTheFieldNames()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC")));
        TableView view;
        QVERIFY(load(view, path));
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView *header = view.grid()->horizontalHeader();
        // A point five pixels inside column 4, at half the height of the header.
        const QPoint onMode(header->sectionViewportPosition(4) + 5, header->height() / 2);
        const QStringList menus = menusShownBy([&] {
            QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, header->viewport()->mapTo(&view, onMode));
        }, QStringLiteral("BAND"));
        QCOMPARE(menus.size(), 1);
        QVERIFY(!menus[0].contains(QStringLiteral("Delete Row")));
        // Choosing a field name writes it into the names row of the clicked column, so column 4 is
        // now BAND.
        QCOMPARE(view.table().text(0, 4), std::string_view("BAND"));
    }

    void savedGroupIsAppendedWhereTheUserChose()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString log = settings.path("log.adi");
        QVERIFY(writeFile(log, contact("DL1ABC")));
        TableView view;
        QVERIFY(load(view, log));
        view.table().appendColumn("STATUS");
        // This status is what puts the contact into the succeeded group; without it there would be
        // nothing to save.
        view.table().setText(1, view.table().findColumn("STATUS"), "OK");

        const QString out = settings.path("ok.adi");
        RecordedFileDialogs dialogs(out);
        view.saveGroup(ExportGroup::Succeeded);
        QCOMPARE(dialogs.requests.size(), std::size_t(1));
        QCOMPARE(dialogs.requests[0].mode, FileDialogs::Mode::Save);
        QCOMPARE(dialogs.requests[0].defaultSuffix, QStringLiteral("adi"));
        QVERIFY(dialogs.requests[0].directory.isEmpty());
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("All succeeded Kardos Saved to: ") + out);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file starts with the contact itself, with no header text before it.
        QVERIFY(file.readAll().startsWith("<CALL:6>DL1ABC <QSO_DATE:8>20240131"));

        // From here on the dialog answers as if cancelled. Saving then ends without any message,
        // so the number of boxes stays at one.
        dialogs.answer.clear();
        view.saveGroup(ExportGroup::Succeeded);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        // No contact has failed, so the user is told that the group is empty.
        view.saveGroup(ExportGroup::Failed);
        QCOMPARE(boxes.boxes.back().text, QStringLiteral("Nothing to save"));
    }

    void hoveringACutTextShowsAllOfIt()
    {
        TemporaryLocations settings;
        TableView view;
        view.resize(600, 300);
        view.showTable(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const std::string comment = "Thanks for the nice QSO on 20 metres, hope to meet you again soon";
        view.table().setText(1, 0, comment);
        view.table().setText(2, 0, "DL1");
        // Too narrow for the comment but wide enough for the three characters of the other cell,
        // so only the first cell has something to reveal.
        view.grid()->setColumnWidth(0, 60);
        // Sends the tooltip event itself, which spares waiting for the hover delay. It goes to the
        // viewport, whose coordinates visualRect() uses.
        auto hover = [&](int row) {
            const QPoint at = view.grid()->visualRect(view.model()->index(row, 0)).center();
            QHelpEvent help(QEvent::ToolTip, at, view.grid()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view.grid()->viewport(), &help);
        };
        hover(0);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromStdString(comment));
        hover(1);
        // Qt hides a tooltip with a short delay, so this is retried, while the appearance above is
        // checked at once.
        QTRY_VERIFY(!QToolTip::isVisible());
    }
};

QTEST_MAIN(LogViewTest)
#include "logview_test.moc"
