// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colorswatch.h"

#include <QColor>
#include <QImage>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

/// A parent that counts its paint events.
class CountingParent : public QWidget {
public:
    // Raised from paintEvent() and read from outside, so a test can compare the count before and
    // after a change.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

/// Counts the label's own paint events.
class CountingLabel : public ColorSwatch {
public:
    using ColorSwatch::ColorSwatch;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        // The event is passed on so that the label still draws itself and a grab of it shows its
        // real look.
        ColorSwatch::paintEvent(event);
    }
};

struct Extent {
    // An empty extent starts inverted, so the first matching pixel sets all four edges through
    // qMin and qMax. With no match, left stays INT_MAX and right stays -1, so `pixels` has to be
    // looked at before the edges are used.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    int pixels = 0;
};

/// Where the image holds pixels of (roughly) `color`.
Extent extentOf(const QImage &image, const QColor &color)
{
    Extent e;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences. Against (0, 0, 150) a
            // pixel of (20, 20, 160) gives 20 + 20 + 10 = 50 and counts, while white gives 255 +
            // 255 + 105 = 615 and does not. The slack takes in slightly blended glyph edges.
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 60) {
                e.left = qMin(e.left, x);
                e.right = qMax(e.right, x);
                e.top = qMin(e.top, y);
                e.bottom = qMax(e.bottom, y);
                ++e.pixels;
            }
        }
    return e;
}

/// The longest unbroken horizontal run of `color` in any row.
int longestRun(const QImage &image, const QColor &color)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Equality is exact here, unlike in extentOf(): one blended pixel ends the run. `best`
            // is updated at each pixel, so a run that reaches the right edge counts too.
            run = image.pixelColor(x, y) == color ? run + 1 : 0;
            best = qMax(best, run);
        }
    }
    return best;
}

} // namespace

// Drives ColorSwatch with simulated input and judges it by the pixels of grab(), the cursor shape
// and the clicked signal. With a label set the widget acts as a link, without one as a plain patch
// of colour. Each slot builds its own widgets, so no state passes from one to the next.
class ColorSwatchTest : public QObject {
    Q_OBJECT

private slots:
    void aSwatchShowsOnlyItsColourAndKeepsTheArrow()
    {
        QWidget parent;
        ColorSwatch swatch(&parent);
        swatch.setGeometry(10, 10, 60, 16);
        swatch.setBackColor(QColor(0, 255, 0));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        const QImage image = swatch.grab().toImage();
        // Each pixel has to match within the tolerance of extentOf(), so a frame or a stray text
        // would fail. The size comes from the image and not from 60 x 16, because a grab is larger
        // on a screen with a scale factor.
        QCOMPARE(extentOf(image, QColor(0, 255, 0)).pixels, image.width() * image.height());
        QCOMPARE(swatch.backColor(), QColor(0, 255, 0));

        QTest::mousePress(&swatch, Qt::LeftButton);
        // Without a label the press must not bring up the closed hand that a link shows.
        QCOMPARE(swatch.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseRelease(&swatch, Qt::LeftButton);
        QCOMPARE(swatch.cursor().shape(), Qt::ArrowCursor);
    }

    void aLinkShowsItsTextUnderlinedAndCentred()
    {
        QWidget parent;
        ColorSwatch link(&parent);
        link.setGeometry(0, 0, 240, 24);
        link.setLabel(QStringLiteral("example.org"), QColor(0, 0, 150));
        link.setBackColor(QColor(255, 255, 255));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        const QImage image = link.grab().toImage();
        const QColor ink(0, 0, 150);
        const Extent text = extentOf(image, ink);
        // Guards the margins below: without any ink the edges of the extent would be meaningless.
        QVERIFY2(text.pixels > 20, "no text drawn");
        const int leftMargin = text.left;
        // `right` is the last inked column, hence the extra 1. In a 240 pixel wide image with ink
        // up to column 200, 240 - 1 - 200 = 39 blank columns remain.
        const int rightMargin = image.width() - 1 - text.right;
        QVERIFY2(qAbs(leftMargin - rightMargin) <= 3, qPrintable(QStringLiteral("margins %1 and %2").arg(leftMargin).arg(rightMargin)));
        // the underline: one unbroken stroke across (nearly) the whole text
        QVERIFY(longestRun(image, ink) >= (text.right - text.left + 1) * 9 / 10);
        // the background everywhere else
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 255, 255));
        // Two opposite corners stand for the background, as the centred text reaches neither.
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(255, 255, 255));
    }

    void thePointerChangesOverALinkAndAgainWhilePressed()
    {
        QWidget parent;
        ColorSwatch link(&parent);
        link.setGeometry(0, 0, 120, 20);
        link.setLabel(QStringLiteral("example.org"), QColor(0, 0, 150));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy clicks(&link, &ColorSwatch::clicked);

        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(&link, Qt::LeftButton);
        QCOMPARE(link.cursor().shape(), Qt::ClosedHandCursor);
        QTest::mouseRelease(&link, Qt::LeftButton);
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(clicks.count(), 1);

        // a release outside is no click
        QTest::mousePress(&link, Qt::LeftButton);
        // The link is 120 x 20, so x = 300 lies outside it. The press began inside, yet the count
        // has to stay at the 1 of the first click.
        QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(300, 5));
        QCOMPARE(clicks.count(), 1);

        // Taking the text away turns the link back into a plain swatch, so the pointing hand has
        // to go as well.
        link.setLabel(QString(), Qt::black);
        QCOMPARE(link.cursor().shape(), Qt::ArrowCursor);
    }

    void aNewBackgroundRepaintsTheLabelAndTheParentUnderItAtOnce()
    {
        CountingParent parent;
        parent.resize(200, 100);
        CountingLabel swatch(&parent);
        swatch.setGeometry(20, 20, 50, 12);
        swatch.setBackColor(QColor(1, 2, 3));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Paints still queued from showing the window are handled first, so the counts taken next
        // are a settled baseline.
        QCoreApplication::processEvents();
        const int parentBefore = parent.paints;
        const int labelBefore = swatch.paints;

        swatch.setBackColor(QColor(200, 0, 0));

        // No event loop runs between setBackColor() and these checks, so a repaint merely
        // scheduled with update() would leave both counts unchanged and fail.
        QVERIFY(parent.paints > parentBefore);
        QVERIFY(swatch.paints > labelBefore);
        // The grab paints the label itself and would raise its count, so it comes after the
        // counter checks.
        QCOMPARE(swatch.grab().toImage().pixelColor(5, 5), QColor(200, 0, 0));
    }

    void coloursAreToldInWordsAndHex_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("words");
        QTest::newRow("grid background") << QColor(192, 192, 192) << "light grey, #C0C0C0";
        QTest::newRow("black") << QColor(0, 0, 0) << "black, #000000";
        QTest::newRow("white") << QColor(255, 255, 255) << "white, #FFFFFF";
        QTest::newRow("grey") << QColor(128, 128, 128) << "grey, #808080";
        // Each channel is told as two upper case hex digits: 150 is 9 * 16 + 6, so it reads 96,
        // and the zeros are padded to 00.
        QTest::newRow("grid text") << QColor(0, 0, 150) << "dark blue, #000096";
        QTest::newRow("selection") << QColor(255, 128, 0) << "orange, #FF8000";
        QTest::newRow("valid") << QColor(100, 255, 100) << "light green, #64FF64";
        QTest::newRow("invalid") << QColor(255, 0, 0) << "red, #FF0000";
        QTest::newRow("failed") << QColor(255, 200, 200) << "light red, #FFC8C8";
        QTest::newRow("yellow") << QColor(255, 255, 0) << "yellow, #FFFF00";
    }

    void coloursAreToldInWordsAndHex()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, words);
        QCOMPARE(ColorSwatch::describeColor(colour), words);
    }

    void spaceOnAFocusedSwatchClicksIt()
    {
        ColorSwatch swatch;
        QSignalSpy clicks(&swatch, &ColorSwatch::clicked);
        // The key events go straight to the swatch, which is never shown. Space gives the one
        // click, and the A after it must not add a second.
        QTest::keyClick(&swatch, Qt::Key_Space);
        QTest::keyClick(&swatch, Qt::Key_A);
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(ColorSwatchTest)
#include "colorswatch_test.moc"
