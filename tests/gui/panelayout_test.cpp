// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/importlogpane.h"
#include "panetesting.h"
#include "gui/panes/qslroutepane.h"
#include "gui/panes/sendcardpane.h"
#include "gui/panes/validateuserpane.h"
#include "gui/panes/verifyqsopane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using PaneFactory = std::function<QWidget *()>;

/// The navigation bar gives a pane its own width less one pixel on each side.
constexpr int BarPaneWidth = 200 - 2;

/// A label's text as shown, without the '&' that marks its mnemonic.
QString shownText(const QLabel *label)
{
    // Works on a copy, as remove() changes the string in place: "&Date:" becomes "Date:" while the
    // label keeps its mnemonic.
    return QString(label->text()).remove(QLatin1Char('&'));
}

/// A control by its object name, or a label by its shown text.
QWidget *control(QWidget *pane, const QString &key)
{
    // Object names are tried first, so a label is found by its text only when no widget bears that
    // name.
    if (auto *named = pane->findChild<QWidget *>(key))
        return named;
    for (QLabel *label : pane->findChildren<QLabel *>())
        if (shownText(label) == key)
            return label;
    // qFatal() ends the program, which is why no return follows and callers need no null check.
    qFatal("no control %s", qPrintable(key));
}

/// The width a control needs to show its whole text; 0 for free text.
int neededWidth(QWidget *control)
{
    // The size hints of these two already take in their text, so no style arithmetic is needed.
    if (qobject_cast<QLabel *>(control) || qobject_cast<QComboBox *>(control))
        return control->sizeHint().width();
    // Text plus the style's margin plus a frame on both sides: 50 pixels of text, a margin of 6
    // and a frame of 2 need 50 + 6 + 4 = 60. A mnemonic's '&' is measured too, which errs on the
    // wide side.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->fontMetrics().horizontalAdvance(button->text())
            + button->style()->pixelMetric(QStyle::PM_ButtonMargin)
            + 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Takes what the frame and arrows use, the whole width less the edit field, and adds the text.
    // A picker 90 wide with a field of 70 and a text of 66 needs 90 - 70 + 66 = 86, so it fits.
    if (auto *picker = qobject_cast<QDateEdit *>(control)) {
        QStyleOptionSpinBox option;
        option.initFrom(picker);
        // initFrom() fills in only what a plain widget knows, such as rectangle and state; the
        // frame and the wanted part must be set by hand.
        option.frame = true;
        option.subControls = QStyle::SC_SpinBoxEditField;
        const QRect field = picker->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                            QStyle::SC_SpinBoxEditField, picker);
        return picker->width() - field.width() + picker->fontMetrics().horizontalAdvance(picker->text());
    }
    // A zero need makes the width check pass for line edits, whose content scrolls.
    return 0;
}

// Direct children only: their geometry is in the pane's coordinates, whereas the inner edit of a
// date picker is placed relative to the picker.
QList<QWidget *> controls(QWidget *pane)
{
    return pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

} // namespace

// Lets a factory be stored in a test data column. The macro specialises a Qt template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PaneFactory)

class PaneLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the first pane, so the panes never read the settings of the user who
    // runs the test.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        useSettingsHome(m_home);
    }

    // The rows hold factories instead of panes, so a pane exists only while its own row runs. The
    // names are object names in the expected tab order.
    void tabVisitsTheControlsInOrder_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("send") << PaneFactory([] { return new SendCardPane; })
                              << QStringList{"login", "password", "callTo", "date", "time", "band", "report", "mode",
                                             "comment", "send"};
        QTest::newRow("verify") << PaneFactory([] { return new VerifyQsoPane; })
                                << QStringList{"callFrom", "callTo", "date", "band", "mode", "verify"};
        QTest::newRow("route") << PaneFactory([] { return new QslRoutePane; }) << QStringList{"call", "getRoute"};
        QTest::newRow("validate") << PaneFactory([] { return new ValidateUserPane; })
                                  << QStringList{"call", "password", "validate"};
        QTest::newRow("import") << PaneFactory([] { return new ImportLogPane; })
                                << QStringList{"path", "browse", "checkLog", "sendLog", "details"};
    }

    // Presses Tab with real key events and notes who has the focus before each press.
    void tabVisitsTheControlsInOrder()
    {
        QFETCH(PaneFactory, make);
        QFETCH(QStringList, order);

        std::unique_ptr<QWidget> pane(make());
        // Without an active window focusWidget() could be null, and the loop below dereferences
        // it.
        QVERIFY(showActive(pane.get()));
        control(pane.get(), order.front())->setFocus();

        QStringList visited;
        // One step more than there are controls, to see the focus wrap: the five names of "import"
        // give six visits, the last one "path" again.
        for (int i = 0; i <= order.size(); ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }

        QCOMPARE(visited, order + QStringList{order.front()});
    }

    // Entries are object names, or the shown text for labels without one. A stretched control
    // gains the extra width, a pinned one keeps its width and moves right by it.
    void widthChangesStretchAndMoveOnlyTheirControls_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::addColumn<QStringList>("stretched");
        QTest::addColumn<QStringList>("pinned");

        QTest::newRow("send") << PaneFactory([] { return new SendCardPane; })
                              << QStringList{"login", "callTo", "time", "report", "comment"}
                              << QStringList{"password", "Password:", "date", "Date:", "band", "Band:", "mode",
                                             "Mode:", "send"};
        QTest::newRow("verify") << PaneFactory([] { return new VerifyQsoPane; })
                                << QStringList{"callFrom", "callTo", "date", "band", "mode"} << QStringList{"verify"};
        QTest::newRow("route") << PaneFactory([] { return new QslRoutePane; }) << QStringList{"call"}
                               << QStringList{"getRoute"};
        QTest::newRow("validate") << PaneFactory([] { return new ValidateUserPane; })
                                  << QStringList{"call", "password"} << QStringList{"validate"};
        QTest::newRow("import") << PaneFactory([] { return new ImportLogPane; }) << QStringList{"path", "details"}
                                << QStringList{"browse"};
    }

    // Every control not named as stretched or pinned must stay where it is.
    void widthChangesStretchAndMoveOnlyTheirControls()
    {
        QFETCH(PaneFactory, make);
        QFETCH(QStringList, stretched);
        QFETCH(QStringList, pinned);

        std::unique_ptr<QWidget> pane(make());
        // The size hint is the reference for the rectangles recorded next, so the changes below
        // are measured from it and do not add up.
        pane->resize(pane->sizeHint());
        pane->show();
        QHash<QWidget *, QRect> before;
        for (QWidget *child : controls(pane.get()))
            before.insert(child, child->geometry());

        // One step wider and one narrower than the hint. The extra 40 in height must have no
        // effect on any control.
        for (int delta : {60, -30}) {
            pane->resize(pane->sizeHint().width() + delta, pane->sizeHint().height() + 40);
            for (QWidget *child : controls(pane.get())) {
                // With a delta of 60 a stretched width of 100 becomes 160, and a pinned control at
                // x = 100 goes to 160. With -30 both come to 70.
                QRect expected = before.value(child);
                // A child without an object name has to be a QLabel; the cast gives null for other
                // classes and shownText() would dereference it.
                const QString name = child->objectName().isEmpty() ? shownText(qobject_cast<QLabel *>(child))
                                                                   : child->objectName();
                if (stretched.contains(name))
                    expected.setWidth(expected.width() + delta);
                else if (pinned.contains(name))
                    expected.translate(delta, 0);
                QVERIFY2(child->geometry() == expected, qPrintable(QStringLiteral("%1 by %2").arg(name).arg(delta)));
            }
        }
    }

    // Names the picture per pane, so the rows do not overwrite each other's file.
    void panesFitTheNavigationBarWithoutCuttingAnything_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::addColumn<QString>("screenshot");

        QTest::newRow("send") << PaneFactory([] { return new SendCardPane; }) << "pane-send.png";
        QTest::newRow("verify") << PaneFactory([] { return new VerifyQsoPane; }) << "pane-verify.png";
        QTest::newRow("route") << PaneFactory([] { return new QslRoutePane; }) << "pane-route.png";
        QTest::newRow("validate") << PaneFactory([] { return new ValidateUserPane; }) << "pane-validate.png";
        QTest::newRow("import") << PaneFactory([] { return new ImportLogPane; }) << "pane-import.png";
    }

    void panesFitTheNavigationBarWithoutCuttingAnything()
    {
        QFETCH(PaneFactory, make);
        QFETCH(QString, screenshot);

        std::unique_ptr<QWidget> pane(make());
        // Narrowed to the 198 pixels the bar leaves, with the height the pane asks for itself.
        pane->resize(BarPaneWidth, pane->sizeHint().height());
        pane->show();
        const QString folder = QStringLiteral(PANES_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(folder));
        // Saved ahead of the checks, so that a failing layout can still be looked at.
        QVERIFY(pane->grab().save(folder + "/" + screenshot));

        const QList<QWidget *> children = controls(pane.get());
        for (QWidget *child : children) {
            const QString name = child->objectName().isEmpty() ? shownText(qobject_cast<QLabel *>(child))
                                                               : child->objectName();
            // Both rectangles are in the pane's own coordinates, so no mapping is needed.
            QVERIFY2(pane->rect().contains(child->geometry()), qPrintable(name + " leaves the pane"));
            QVERIFY2(child->height() >= child->minimumSizeHint().height(), qPrintable(name + " is too low"));
            QVERIFY2(child->width() >= neededWidth(child), qPrintable(name + " cuts its text"));
            // Touching edges are allowed: intersects() needs at least one shared pixel. The
            // control itself is among the children and has to be skipped.
            for (QWidget *other : children)
                QVERIFY2(other == child || !other->geometry().intersects(child->geometry()),
                         qPrintable(name + " overlaps another control"));
        }

    }

private:
    // Lives as long as the test object, so the environment set in initTestCase() points to an
    // existing folder for each row.
    QTemporaryDir m_home;
};

QTEST_MAIN(PaneLayoutTest)
#include "panelayout_test.moc"
