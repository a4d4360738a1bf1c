// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logchecker.h"
#include "widgets/logtablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Qt Test keeps the columns of a data table as QVariant, so CellState has to be a known metatype
// before addColumn() and QFETCH can carry it.
Q_DECLARE_METATYPE(CellState)

namespace {

// A table of `rows` data rows under the header "CALL", "BAND".
void fill(LogTable &table, int rows)
{
    LogTable::Builder builder({"CALL", "BAND"});
    for (int row = 0; row < rows; ++row) {
        builder.addRow();
        // The cells go into the row added last. Row 0 here gets "DL0" and ends up as table row 1,
        // since the header takes table row 0.
        builder.setCell(0, "DL" + std::to_string(row));
        builder.setCell(1, "20M");
    }
    // The builder is given up to the table and must not be used after this.
    table.assign(std::move(builder));
}

} // namespace

// Checks LogTableModel by changing the LogTable beneath it and reading the model's data and
// signals. Two row numberings meet here: table row 0 is the header and model row 0 the first data
// row, so table row n is model row n - 1. The model reads the table live, so each test declares
// the table first and it outlives the model.
class LogTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void headerRowIsTheHorizontalHeaderAndDataRowsFollowIt()
    {
        LogTable table;
        fill(table, 3);
        LogTableModel model(table);
        // The table holds four rows with its header, and the model counts only the three below it.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("BAND"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("DL0"));
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("DL2"));
    }

    void freshTableShowsFifteenColumnsAndTwentyFiveEmptyRows()
    {
        LogTable table;
        LogTableModel model(table);
        QCOMPARE(model.columnCount(), 15);
        QCOMPARE(model.rowCount(), 25);
        // The last cell of the 25 x 15 grid: it exists and gives an empty text.
        QCOMPARE(model.index(24, 14).data().toString(), QString());
    }

    void cellBackgroundFollowsItsState_data()
    {
        QTest::addColumn<CellState>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("normal") << CellState::Normal << QColor(192, 192, 192);
        QTest::newRow("valid") << CellState::Valid << QColor(100, 255, 100);
        QTest::newRow("invalid") << CellState::Invalid << QColor(255, 0, 0);
        QTest::newRow("succeeded") << CellState::Succeeded << QColor(200, 255, 200);
        QTest::newRow("failed") << CellState::Failed << QColor(255, 200, 200);
    }

    void cellBackgroundFollowsItsState()
    {
        QFETCH(CellState, state);
        QFETCH(QColor, colour);
        LogTable table;
        fill(table, 2);
        LogTableModel model(table);
        // Set after the model was made, so the model has to look the state up when asked and not
        // keep a copy. Table row 2 is model row 1, the last row that fill() made.
        table.setState(2, 1, state);
        QCOMPARE(model.index(1, 1).data(Qt::BackgroundRole).value<QColor>(), colour);
        // The text colour is the same in each state; only the background tells them apart.
        QCOMPARE(model.index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 150));
        // The cell above keeps the normal grey, which shows that the state went to one row only.
        QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
    }

    // Check Log over one good row and one row with a bad text in `column`:
    // the bad cell says why, its good neighbour says "valid".
    void checkedCellsTellTheirVerdictInWords_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("description");
        // The column numbers index the header list in the test below, so the two have to be
        // changed together.
        QTest::newRow("call") << 0 << "K1" << "invalid: a callsign needs at least 3 characters";
        QTest::newRow("date") << 1 << "2024-01-31" << "invalid: not a date of the form YYYYMMDD";
        QTest::newRow("time") << 2 << "9930" << "invalid: not a time of the form HHMM";
        QTest::newRow("band") << 3 << "21MX" << "invalid: not in the band list";
        QTest::newRow("mode") << 4 << "XYZ" << "invalid: not in the mode list";
        QTest::newRow("report") << 5 << "5" << "invalid: not a report of 2 or 3 characters from 10 up";
        QTest::newRow("comment") << 6 << "" << "invalid: empty";
    }

    void checkedCellsTellTheirVerdictInWords()
    {
        QFETCH(int, column);
        QFETCH(QString, bad);
        QFETCH(QString, description);
        // NAME, at index 7, is the column without a rule. It has no row in the data table and
        // serves as the control further down.
        const std::vector<std::string> header{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT", "NAME"};
        const std::vector<std::string> good{"DL1ABC", "20240131", "1230", "20M", "SSB", "59", "Tnx", "Hans"};
        LogTable table;
        LogTable::Builder builder(header);
        for (int r = 0; r < 2; ++r) {
            builder.addRow();
            // Only the second data row gets the bad text, and only in one column. For column 3 it
            // reads like `good` except for "21MX" in place of "20M", so the verdict can only come
            // from that cell.
            for (int c = 0; c < int(good.size()); ++c)
                builder.setCell(c, r == 1 && c == column ? bad.toStdString() : good[c]);
        }
        table.assign(std::move(builder));
        table.setLogOpen(true);
        LogTableModel model(table);
        // Before the check there is no verdict, so nothing is told.
        QCOMPARE(model.index(1, column).data(Qt::AccessibleDescriptionRole).toString(), QString());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        RecordingMessageSink messages;
        QVERIFY(checkLog(table, messages));
        // Argument 2 of dataChanged is the list of changed roles. The check may send several
        // signals, and one that names the accessible description is enough. An empty list, which
        // in Qt stands for all roles, would not count here.
        bool told = false;
        for (const QList<QVariant> &signal : changed)
            told |= signal.at(2).value<QList<int>>().contains(Qt::AccessibleDescriptionRole);
        QVERIFY(told);

        QCOMPARE(model.index(1, column).data(Qt::AccessibleDescriptionRole).toString(), description);
        QCOMPARE(model.index(0, column).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("valid"));
        // A column no rule checks tells nothing.
        QCOMPARE(model.index(1, 7).data(Qt::AccessibleDescriptionRole).toString(), QString());

        // setRowState() counts table rows, so 1 and 2 are the model's rows 0 and 1. The new state
        // replaces the earlier verdict of the whole row, the reason for "invalid" included.
        table.setRowState(1, CellState::Succeeded);
        table.setRowState(2, CellState::Failed);
        QCOMPARE(model.index(0, column).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("succeeded"));
        QCOMPARE(model.index(1, column).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("failed"));
    }

    void changedColoursRepaintEveryCell()
    {
        LogTable table;
        fill(table, 4);
        // Gives the grid one cell in which the new colour can be seen: table row 3, read below as
        // model row 2.
        table.setState(3, 0, CellState::Valid);
        LogTableModel model(table);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        GridColors colours;
        colours.valid = QColor(0, 255, 0);
        model.setColors(colours);
        // One signal covers the grid. Its bottom right corner is the last of the four data rows,
        // 3, and the last of the two columns, 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(3, 1));
        QCOMPARE(model.index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    }

    void cellsShowUtf8WhenValidAndLatin1Otherwise_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("N0CALL") << QStringLiteral("N0CALL");
        // The letter é is the two bytes C3 A9 in UTF-8 and the single byte E9 in Latin-1. E9 at
        // the end of a text is not valid UTF-8, so the next row takes the Latin-1 path to the same
        // text.
        QTest::newRow("utf-8") << QByteArray("Jos\xc3\xa9") << QStringLiteral("José");
        QTest::newRow("latin-1") << QByteArray("Jos\xe9") << QStringLiteral("José");
        // C3 opens a two-byte sequence that never ends. The text is therefore not valid UTF-8, and
        // its bytes are shown one by one as Latin-1 instead of a replacement character.
        QTest::newRow("cut utf-8") << QByteArray("ab\xc3") << QString::fromLatin1("ab\xc3");
    }

    void cellsShowUtf8WhenValidAndLatin1Otherwise()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        LogTable table;
        fill(table, 1);
        // The bytes go in with their length and without a detour through QString, which would
        // already have decoded them.
        table.setText(1, 0, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        LogTableModel model(table);
        QCOMPARE(model.index(0, 0).data().toString(), shown);
    }

    void editedCellIsWrittenBackAsUtf8AndKeepsItsState()
    {
        LogTable table;
        fill(table, 1);
        table.setState(1, 0, CellState::Invalid);
        LogTableModel model(table);
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Zoë")));
        // The table holds bytes, so the comparison is made on bytes: ë is U+00EB, which UTF-8
        // writes as C3 AB.
        QCOMPARE(table.text(1, 0), std::string_view("Zo\xc3\xab"));
        // An edit changes the text only. The old verdict stays on the cell until something sets a
        // new state.
        QCOMPARE(table.state(1, 0), CellState::Invalid);
    }

    void tableChangesBecomeExactModelSignals()
    {
        LogTable table;
        fill(table, 10);
        LogTableModel model(table);
        // The tester follows the model's signals from here on and reports a breach of the item
        // model contract, such as a row count that does not fit an announced insertion, as a
        // failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        table.setText(5, 1, "40M");
        QCOMPARE(changed.count(), 1);
        // Both corners name the same cell, so a view has to redraw just that one.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(4, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(4, 1));

        // Table row 0 is the header, so its change comes out as headerDataChanged.
        table.setText(0, 0, "CALLSIGN");
        QCOMPARE(header.count(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("CALLSIGN"));

        table.setState(3, 0, CellState::Valid);
        // The last signal is taken because the setText() above has already left one in the spy.
        const auto roles = changed.last().at(2).value<QList<int>>();
        QVERIFY(roles.contains(Qt::BackgroundRole));

        table.appendColumn("STATUS");
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("STATUS"));
        // No signal is checked by hand for these steps; the tester does it. The rows go from 10 to
        // 9 by the removal, then to 11 by one insertion and one copy.
        table.duplicateColumn(0);
        table.removeColumn(1);
        table.removeRow(4);
        QCOMPARE(model.rowCount(), 9);
        table.insertRow(2);
        table.duplicateRow(1);
        QCOMPARE(model.rowCount(), 11);
        // A reset would make a view drop its selection and scroll position. The count is taken
        // before resetToInitialShape(), so it speaks only for the single row and column changes
        // above.
        QCOMPARE(reset.count(), 0);

        table.resetToInitialShape();
        QCOMPARE(model.rowCount(), 25);
        QCOMPARE(model.columnCount(), 15);
        // The model's count is the table's less the header, so a table without rows must give 0
        // and not -1. With three table rows, 2 remain.
        table.setRowCount(0);
        QCOMPARE(model.rowCount(), 0);
        table.setRowCount(3);
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_MAIN(LogTableModelTest)
#include "logtablemodel_test.moc"
